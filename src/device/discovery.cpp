/*
 * Finds the tester by walking the attached bridges, dropping foreign vendors and asking a locator
 * for each remaining bridge's port. The registry locator builds key paths from the ids and the
 * serial text and parses the port name found there, while the device name locator takes the name
 * the bridge already carries. Bridges are opened one at a time, and each opened one is closed
 * before the next.
 */
#include "device/discovery.h"

#include <algorithm>
#include <cstdio>

namespace zepa {

namespace {

std::string idsText(const char* pattern, std::uint16_t vendorId, std::uint16_t productId)
{
    // 16-bit ids print as exactly four hex digits, so the longer pattern gives 24 characters and
    // fits with its terminator.
    char text[40];
    std::snprintf(text, sizeof text, pattern, unsigned(vendorId), unsigned(productId));
    return text;
}

std::uint8_t readPortNumber(PortRegistry& registry, const std::string& path)
{
    const auto name = registry.portName(path);
    return name ? parsePortName(*name) : kNoPortNumber;
}

}   // namespace

std::string interfaceKeyPath(std::uint16_t vendorId, std::uint16_t productId, const std::string& serialText)
{
    return idsText("Vid_%04x&Pid_%04x&Mi_00\\", vendorId, productId) + serialText + "_00\\Device Parameters\\";
}

std::string deviceKeyPath(std::uint16_t vendorId, std::uint16_t productId, const std::string& serialText)
{
    return idsText("Vid_%04x&Pid_%04x\\", vendorId, productId) + serialText + "\\Device Parameters\\";
}

std::uint8_t parsePortName(std::u16string portName)
{
    // The "COM" prefix is overwritten rather than checked, as the driver writes it.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, portName.size()); ++i)
        portName[i] = u'0';
    // "COM12" is "00012" by now and gives 12; reading stops at the first character that is no
    // digit.
    unsigned number = 0;
    for (char16_t c : portName) {
        if (c < u'0' || c > u'9')
            break;
        // The cap keeps a long row of digits from overflowing, and a capped value stays at 1000,
        // far above what the byte can hold.
        number = std::min(number * 10 + unsigned(c - u'0'), 1000u);
    }
    // A port the one-byte number cannot hold is no port for us.
    return number >= kNoPortNumber ? kNoPortNumber : std::uint8_t(number);
}

void blanksToUnderscores(std::string& serialText)
{
    std::replace(serialText.begin(), serialText.end(), ' ', '_');
}

std::uint8_t lookupPortNumber(PortRegistry& registry, std::uint16_t vendorId, std::uint16_t productId,
                              std::string& serialText)
{
    if (!registry.openUsbEnum())
        return kNoPortNumber;
    // Must come before the key paths are built from this text; the caller's string is changed too.
    blanksToUnderscores(serialText);
    std::uint8_t number = kNoPortNumber;
    // The second path is only for bridges without the interface key; an
    // interface key without "PortName" ends the lookup.
    const std::string first = interfaceKeyPath(vendorId, productId, serialText);
    if (registry.hasKey(first)) {
        number = readPortNumber(registry, first);
    } else {
        const std::string second = deviceKeyPath(vendorId, productId, serialText);
        if (registry.hasKey(second))
            number = readPortNumber(registry, second);
    }
    // Reached whether or not a key was found, so a successful open is always paired with this
    // close.
    registry.closeUsbEnum();
    return number;
}

PortId RegistryPortLocator::locate(BridgeInfo& bridge)
{
    return PortId{lookupPortNumber(registry_, bridge.vendorId, bridge.productId, bridge.serialText), {}};
}

PortId DeviceNamePortLocator::locate(BridgeInfo& bridge)
{
    if (bridge.deviceName.empty())
        return PortId{kNoPortNumber, {}};
    // The port is identified by its name here; the number stays 0.
    return PortId{0, bridge.deviceName};
}

std::uint32_t countBridges(BridgeSource& bridges, PortLocator& locator, PortId& port)
{
    const std::uint32_t attached = bridges.bridgeCount().value_or(0);
    std::uint32_t counted = 0;
    // Kept apart from port, which every accepted bridge overwrites: if the first counts and the
    // second does not, port holds the second's result after the loop and is set back to the
    // first's.
    std::optional<PortId> lastCounted;
    for (std::uint32_t index = 0; index < attached; ++index) {
        const auto handle = bridges.openBridge(index);
        if (!handle)
            continue;
        const auto vendor = bridges.vendorId(*handle);
        // The product id is asked for only once the vendor id could be read.
        const auto product = vendor ? bridges.productId(*handle) : std::nullopt;
        if (!vendor || !product || !isAcceptedVendor(*vendor)) {
            bridges.closeBridge(*handle);
            continue;
        }
        BridgeInfo info{*vendor, *product, bridges.serialText(*handle), bridges.deviceName(*handle)};
        if (info.serialText.size() > kSerialTextMax)
            info.serialText.resize(kSerialTextMax);
        port = locator.locate(info);
        if (portCounts(port)) {
            ++counted;
            lastCounted = port;
        }
        bridges.closeBridge(*handle);
    }
    // A later bridge that did not count must not hide the one that did.
    if (lastCounted)
        port = *lastCounted;
    return counted;
}

bool BridgePortFinder::findDevice(PortId& port)
{
    // Clears the result of an earlier search, which would otherwise remain when no bridge is
    // accepted.
    port = PortId{};
    return countBridges(bridges_, locator_, port) >= 1;
}

}   // namespace zepa
