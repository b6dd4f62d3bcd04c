#pragma once
// Bringing the running instance's window to the front on Windows. The system
// lets only the program the user works with take the foreground: the later
// start is that program, so it hands its right to the running instance first.

#include <windows.h>

namespace zepa {

// In the later start: lets process `processId` take the foreground.
bool allowForegroundTo(DWORD processId);

// In the running instance: restores `window` when minimised, brings it to the
// foreground, then its last active pop-up (an open dialog), if it has one.
// The window that ends in front, or null when the system refused.
HWND bringToForeground(HWND window);

}   // namespace zepa
