#pragma once
// Discovery's registry on Windows: the bridges' device keys below
// "SYSTEM\CurrentControlSet\Enum\USB\" and their "PortName", read only.

#include "device/discovery.h"

#include <windows.h>

#include <optional>
#include <string>

namespace zepa {

class WindowsPortRegistry final : public PortRegistry {
public:
    // The keys below root\systemPath: HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet
    // unless a test points it at keys of its own.
    explicit WindowsPortRegistry(HKEY root = HKEY_LOCAL_MACHINE,
                                 std::wstring systemPath = L"SYSTEM\\CurrentControlSet\\");
    ~WindowsPortRegistry() override;
    WindowsPortRegistry(const WindowsPortRegistry&) = delete;
    WindowsPortRegistry& operator=(const WindowsPortRegistry&) = delete;

    bool openUsbEnum() override;
    void closeUsbEnum() override;
    bool hasKey(const std::string& path) override;
    // Read into 100 bytes, as the driver's names are short; a longer value counts as unreadable.
    std::optional<std::u16string> portName(const std::string& path) override;

private:
    HKEY openDeviceKey(const std::string& path) const;

    HKEY root_;
    std::wstring systemPath_;
    HKEY system_ = nullptr;
    HKEY usbEnum_ = nullptr;
};

// A key path of 8-bit characters in the registry's UTF-16. The bridge's serial
// text is taken as ISO 8859-1: each byte becomes the character of the same
// value, whatever the system's ANSI code page, so a key name means the same
// on every machine.
std::wstring widenKeyPath(const std::string& path);

}   // namespace zepa
