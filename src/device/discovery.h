#pragma once
// Finding the tester's serial port among the attached USB-to-UART bridges.
// A bridge source lists the bridges; a port locator maps an accepted bridge to
// its port: the registry's "PortName" where ports are numbered COM ports, the
// bridge's own device name on Linux.

#include "device/port_id.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zepa {

inline constexpr std::uint16_t kBridgeVendorId = 0x10C4;
inline constexpr std::uint16_t kAltBridgeVendorId = 0x0101;
inline constexpr std::size_t kSerialTextMax = 63;   // the 64-byte buffer less its terminator

constexpr bool isAcceptedVendor(std::uint16_t vendorId)
{
    return vendorId == kBridgeVendorId || vendorId == kAltBridgeVendorId;
}

// The attached bridges, opened one at a time by index.
class BridgeSource {
public:
    using Handle = std::uintptr_t;
    virtual ~BridgeSource() = default;

    // nullopt when the number cannot be obtained (counts as no bridge).
    virtual std::optional<std::uint32_t> bridgeCount() = 0;
    virtual std::optional<Handle> openBridge(std::uint32_t index) = 0;
    virtual std::optional<std::uint16_t> vendorId(Handle bridge) = 0;
    virtual std::optional<std::uint16_t> productId(Handle bridge) = 0;
    // 8-bit characters; longer texts are cut to 63 by the caller.
    virtual std::string serialText(Handle bridge) = 0;
    // The device that the system made for the bridge (Linux); empty where
    // ports are found through the registry.
    virtual std::string deviceName(Handle) { return {}; }
    virtual void closeBridge(Handle bridge) = 0;
};

// What a locator gets of one accepted bridge.
struct BridgeInfo {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serialText;
    std::string deviceName;
};

// Maps an accepted bridge to its port.
class PortLocator {
public:
    virtual ~PortLocator() = default;
    virtual PortId locate(BridgeInfo& bridge) = 0;
};

// The read-only registry below "SYSTEM\CurrentControlSet\Enum\USB\". A Windows
// backend opens the real keys; tests give a table.
class PortRegistry {
public:
    virtual ~PortRegistry() = default;
    // Opens "SYSTEM\CurrentControlSet\" and its "Enum\USB\"; false when either fails.
    virtual bool openUsbEnum() = 0;
    virtual void closeUsbEnum() = 0;
    // Whether the device key at `path` (relative to "Enum\USB\") opens.
    virtual bool hasKey(const std::string& path) = 0;
    // Its "PortName" value, nullopt when it cannot be read.
    virtual std::optional<std::u16string> portName(const std::string& path) = 0;
};

// The two device key paths of a bridge, relative to "Enum\USB\".
std::string interfaceKeyPath(std::uint16_t vendorId, std::uint16_t productId, const std::string& serialText);
std::string deviceKeyPath(std::uint16_t vendorId, std::uint16_t productId, const std::string& serialText);

// "COM12" -> 12: the first three characters become "0" digits, then the leading
// digits are the number. No digits give 0; a number the byte cannot hold gives 255.
std::uint8_t parsePortName(std::u16string portName);

// Blanks in a serial text become underscores, as in the registry's key names.
void blanksToUnderscores(std::string& serialText);

// The registry lookup: the port number, or 255 when none is found. Rewrites
// the serial text's blanks into underscores.
std::uint8_t lookupPortNumber(PortRegistry& registry, std::uint16_t vendorId, std::uint16_t productId,
                              std::string& serialText);

class RegistryPortLocator final : public PortLocator {
public:
    explicit RegistryPortLocator(PortRegistry& registry) : registry_(registry) {}
    PortId locate(BridgeInfo& bridge) override;

private:
    PortRegistry& registry_;
};

// Linux: an accepted bridge counts when the system made a device for it.
class DeviceNamePortLocator final : public PortLocator {
public:
    PortId locate(BridgeInfo& bridge) override;
};

// Counts the accepted bridges whose port counts and leaves in `port` the last
// one that counted, or, when none counted, what the last accepted bridge gave
// (0 when no bridge was accepted).
std::uint32_t countBridges(BridgeSource& bridges, PortLocator& locator, PortId& port);

// Finds the tester's port in the attached bridges; true when one counted.
class PortFinder {
public:
    virtual ~PortFinder() = default;
    virtual bool findDevice(PortId& port) = 0;
    // Whether the port is one the user named rather than one discovery saw
    // attached: a named port that is missing may never have existed.
    virtual bool namesPort() const { return false; }
};

// The port the user named instead of discovery (zepa --port): always "found".
class NamedPortFinder final : public PortFinder {
public:
    explicit NamedPortFinder(PortId port) : port_(std::move(port)) {}
    void setPort(PortId port) { port_ = std::move(port); }
    bool findDevice(PortId& port) override
    {
        port = port_;
        return true;
    }
    bool namesPort() const override { return true; }

private:
    PortId port_;
};

class BridgePortFinder final : public PortFinder {
public:
    BridgePortFinder(BridgeSource& bridges, PortLocator& locator) : bridges_(bridges), locator_(locator) {}
    bool findDevice(PortId& port) override;

private:
    BridgeSource& bridges_;
    PortLocator& locator_;
};

}   // namespace zepa
