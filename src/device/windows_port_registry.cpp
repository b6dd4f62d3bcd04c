/*
 * Reads bridge device keys and their port names from the registry. openUsbEnum() must succeed
 * first, since hasKey() and portName() open their paths relative to the key it holds; before that
 * they report nothing found. Each lookup closes its own device key, while the two enumeration keys
 * stay open until closeUsbEnum() or the destructor.
 */
#include "device/windows_port_registry.h"

namespace zepa {

namespace {

constexpr DWORD kPortNameBytes = 100;   // 50 UTF-16 units, the terminator included

// Nulling the handle makes a second close harmless, so closeUsbEnum() may run at any time.
void closeKey(HKEY& key)
{
    if (key != nullptr)
        RegCloseKey(key);
    key = nullptr;
}

}   // namespace

std::wstring widenKeyPath(const std::string& path)
{
    std::wstring wide;
    wide.reserve(path.size());
    // Without the unsigned step a byte such as 0xE9 would sign-extend to 0xFFE9 where char is
    // signed.
    for (char c : path)
        wide.push_back(wchar_t(static_cast<unsigned char>(c)));
    return wide;
}

WindowsPortRegistry::WindowsPortRegistry(HKEY root, std::wstring systemPath)
    : root_(root), systemPath_(std::move(systemPath))
{}

WindowsPortRegistry::~WindowsPortRegistry()
{
    closeUsbEnum();
}

bool WindowsPortRegistry::openUsbEnum()
{
    closeUsbEnum();
    if (RegOpenKeyExW(root_, systemPath_.c_str(), 0, KEY_READ, &system_) != ERROR_SUCCESS) {
        system_ = nullptr;
        return false;
    }
    if (RegOpenKeyExW(system_, L"Enum\\USB\\", 0, KEY_READ, &usbEnum_) != ERROR_SUCCESS) {
        usbEnum_ = nullptr;
        // A half-finished open is undone, so failure leaves both handles null.
        closeKey(system_);
        return false;
    }
    return true;
}

void WindowsPortRegistry::closeUsbEnum()
{
    closeKey(usbEnum_);
    closeKey(system_);
}

HKEY WindowsPortRegistry::openDeviceKey(const std::string& path) const
{
    HKEY key = nullptr;
    if (usbEnum_ == nullptr || RegOpenKeyExW(usbEnum_, widenKeyPath(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

bool WindowsPortRegistry::hasKey(const std::string& path)
{
    HKEY key = openDeviceKey(path);
    const bool opened = key != nullptr;
    closeKey(key);
    return opened;
}

std::optional<std::u16string> WindowsPortRegistry::portName(const std::string& path)
{
    HKEY key = openDeviceKey(path);
    if (key == nullptr)
        return std::nullopt;
    wchar_t name[kPortNameBytes / sizeof(wchar_t)] = {};
    DWORD size = kPortNameBytes;
    // The value's type is not examined: the driver writes a string.
    const LSTATUS status = RegQueryValueExW(key, L"PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
    closeKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // The size comes back in bytes and may include the terminator: "COM7" stored with it gives 10
    // bytes, 5 units, and the loop trims that to 4.
    std::u16string text(reinterpret_cast<const char16_t*>(name), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

}   // namespace zepa
