/*
 * Wraps the system calls that pass the foreground between processes.
 */
#include "app/windows_foreground.h"

namespace zepa {

bool allowForegroundTo(DWORD processId)
{
    return AllowSetForegroundWindow(processId) != FALSE;
}

HWND bringToForeground(HWND window)
{
    if (!IsWindow(window))
        return nullptr;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    if (!SetForegroundWindow(window))
        return nullptr;
    const HWND popup = GetLastActivePopup(window);
    // Without an open pop-up the system gives back the window itself, and nothing more needs
    // raising.
    if (popup == nullptr || popup == window)
        return window;
    return SetForegroundWindow(popup) ? popup : nullptr;
}

}   // namespace zepa
