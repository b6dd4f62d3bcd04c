// The discovery lookup through the real Windows registry (run under Wine in the
// cross-build): the test writes device keys of its own and looks them up.

#include "device/discovery.h"
#include "device/windows_port_registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zepa;

// A key tree of the test's own below HKEY_CURRENT_USER, removed afterwards.
class ScratchKey {
public:
    explicit ScratchKey(HKEY root = HKEY_CURRENT_USER, std::wstring path = L"")
        : root_(root),
          path_(path.empty() ? L"Software\\ZEPA-k registry test " + std::to_wstring(GetCurrentProcessId()) : path)
    {
        RegDeleteTreeW(root_, path_.c_str());
    }
    ~ScratchKey() { RegDeleteTreeW(root_, path_.c_str()); }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    // Creates path (below this key) and, when given, its "PortName" string value.
    bool write(const std::wstring& path, const std::optional<std::wstring>& portName)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(root_, (path_ + L"\\" + path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr)
            != ERROR_SUCCESS)
            return false;
        LSTATUS status = ERROR_SUCCESS;
        if (portName)
            status = RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName->c_str()),
                                    DWORD((portName->size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

    HKEY root() const { return root_; }
    std::wstring path() const { return path_ + L"\\"; }

private:
    HKEY root_;
    std::wstring path_;
};

struct RegistryKey {
    std::wstring path;                      // below Enum\USB
    std::optional<std::wstring> portName;   // none: the key without the value
};

struct LookupCase {
    const char* name;
    std::vector<RegistryKey> keys;
    std::uint16_t vendorId;
    std::uint16_t productId;
    std::string serialText;   // as the bridge reports it: 8-bit characters
    std::uint8_t port;
};

void PrintTo(const LookupCase& c, std::ostream* out)
{
    *out << c.name;
}

class RegistryLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(RegistryLookup, FindsThePortNumberOfTheBridgesKey)
{
    ScratchKey scratch;
    ASSERT_TRUE(scratch.write(L"Enum\\USB", std::nullopt));
    for (const RegistryKey& key : GetParam().keys)
        ASSERT_TRUE(scratch.write(L"Enum\\USB\\" + key.path, key.portName));

    WindowsPortRegistry registry(scratch.root(), scratch.path());
    std::string serial = GetParam().serialText;
    EXPECT_EQ(lookupPortNumber(registry, GetParam().vendorId, GetParam().productId, serial), GetParam().port);
}

const std::wstring kInterfaceKey = L"Vid_10c4&Pid_0002&Mi_00\\AB_12_00\\Device Parameters";
const std::wstring kDeviceKey = L"Vid_10c4&Pid_0002\\AB_12\\Device Parameters";

INSTANTIATE_TEST_SUITE_P(
    Keys, RegistryLookup,
    testing::Values(
        LookupCase{"InterfaceKey", {{kInterfaceKey, L"COM7"}}, 0x10C4, 0x0002, "AB 12", 7},
        LookupCase{"DeviceKeyWhenNoInterfaceKey", {{kDeviceKey, L"COM12"}}, 0x10C4, 0x0002, "AB 12", 12},
        LookupCase{"InterfaceKeyWithoutPortNameEndsTheLookup",
                   {{kInterfaceKey, std::nullopt}, {kDeviceKey, L"COM5"}},
                   0x10C4,
                   0x0002,
                   "AB 12",
                   255},
        LookupCase{"NoKey", {{L"Vid_10c4&Pid_0003\\AB_12\\Device Parameters", L"COM5"}}, 0x10C4, 0x0002, "AB 12", 255},
        LookupCase{"OtherVendorAndHighPort",
                   {{L"Vid_0101&Pid_abcd\\X\\Device Parameters", L"COM254"}},
                   0x0101,
                   0xABCD,
                   "X",
                   254},
        LookupCase{
            "NameThatFillsItsBuffer", {{kDeviceKey, L"COM7" + std::wstring(45, L' ')}}, 0x10C4, 0x0002, "AB 12", 7},
        LookupCase{"NoDigitsGiveZero", {{kDeviceKey, L"COMX"}}, 0x10C4, 0x0002, "AB 12", 0},
        // 50 units and the terminator are 102 bytes, two more than the lookup reads.
        LookupCase{"NameLongerThanItsBufferIsUnreadable",
                   {{kDeviceKey, L"COM7" + std::wstring(46, L' ')}},
                   0x10C4,
                   0x0002,
                   "AB 12",
                   255},
        // ISO 8859-1, whatever the ANSI code page of the machine: byte E9 is U+00E9,
        // and byte 80 is U+0080, not the euro sign of code page 1252.
        LookupCase{"SerialTextBytesAreLatin1",
                   {{L"Vid_10c4&Pid_ea60\\R\u00e9v_1\u0080\\Device Parameters", L"COM9"}},
                   0x10C4,
                   0xEA60,
                   "R\xE9v 1\x80",
                   9}));

TEST(RegistryLookupWithoutKeys, NoUsbEnumerationKeyFindsNothing)
{
    ScratchKey scratch;
    ASSERT_TRUE(scratch.write(L"Enum", std::nullopt));
    WindowsPortRegistry registry(scratch.root(), scratch.path());
    std::string serial = "AB 12";
    EXPECT_EQ(lookupPortNumber(registry, 0x10C4, 0x0002, serial), 255);
    EXPECT_FALSE(registry.openUsbEnum());

    WindowsPortRegistry nowhere(scratch.root(), scratch.path() + L"missing\\");
    EXPECT_FALSE(nowhere.openUsbEnum());
}

// The real place, HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\USB, through
// discovery as a whole: Wine lets the test write there, Windows only an administrator.
class OneBridge final : public BridgeSource {
public:
    std::optional<std::uint32_t> bridgeCount() override { return 1; }
    std::optional<Handle> openBridge(std::uint32_t) override { return 1; }
    std::optional<std::uint16_t> vendorId(Handle) override { return kBridgeVendorId; }
    std::optional<std::uint16_t> productId(Handle) override { return 0xEA60; }
    std::string serialText(Handle) override { return "ZEPA k test"; }
    void closeBridge(Handle) override {}
};

TEST(SystemRegistry, DiscoveryFindsTheBridgesPort)
{
    ScratchKey device(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_10c4&Pid_ea60\\ZEPA_k_test");
    if (!device.write(L"Device Parameters", L"COM23"))
        GTEST_SKIP() << "HKEY_LOCAL_MACHINE is not writable here";

    OneBridge bridges;
    WindowsPortRegistry registry;
    RegistryPortLocator locator(registry);
    PortId port;
    EXPECT_TRUE(BridgePortFinder(bridges, locator).findDevice(port));
    EXPECT_EQ(port, (PortId{23, {}}));
}

}   // namespace
