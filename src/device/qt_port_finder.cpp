/*
 * Presents Qt's serial port list as bridges and holds the process-wide choice of finder. A handle
 * is an index into the list that bridgeCount() takes, so that call has to come before openBridge()
 * and the getters. The system finder builds a new source and locator for each search, so no list
 * outlives its run.
 */
#include "device/qt_port_finder.h"

std::optional<std::uint32_t> QtBridgeSource::bridgeCount()
{
    ports_ = QSerialPortInfo::availablePorts();
    return std::uint32_t(ports_.size());
}

std::optional<QtBridgeSource::Handle> QtBridgeSource::openBridge(std::uint32_t index)
{
    if (index >= std::uint32_t(ports_.size()))
        return std::nullopt;
    return Handle(index);
}

std::optional<std::uint16_t> QtBridgeSource::vendorId(Handle bridge)
{
    const QSerialPortInfo& port = ports_.at(qsizetype(bridge));
    // Qt returns 0 for a missing id; the check keeps "unknown" apart from a reported value.
    if (!port.hasVendorIdentifier())
        return std::nullopt;
    return port.vendorIdentifier();
}

std::optional<std::uint16_t> QtBridgeSource::productId(Handle bridge)
{
    const QSerialPortInfo& port = ports_.at(qsizetype(bridge));
    if (!port.hasProductIdentifier())
        return std::nullopt;
    return port.productIdentifier();
}

std::string QtBridgeSource::serialText(Handle bridge)
{
    // One byte per character, the ISO 8859-1 form that widenKeyPath() expects of serial text.
    return ports_.at(qsizetype(bridge)).serialNumber().toLatin1().toStdString();
}

std::string QtBridgeSource::deviceName(Handle bridge)
{
    return ports_.at(qsizetype(bridge)).portName().toStdString();
}

zepa::PortId QtPortLocator::locate(zepa::BridgeInfo& bridge)
{
#ifdef Q_OS_WIN
    // "COM7": the same name rule as the registry's "PortName".
    if (bridge.deviceName.empty())
        return zepa::PortId{zepa::kNoPortNumber, {}};
    return zepa::PortId{zepa::parsePortName(QString::fromStdString(bridge.deviceName).toStdU16String()), {}};
#else
    return zepa::DeviceNamePortLocator().locate(bridge);
#endif
}

namespace {

zepa::PortFinder* installedFinder = nullptr;

class SystemPortFinder final : public zepa::PortFinder {
public:
    bool findDevice(zepa::PortId& port) override
    {
        QtBridgeSource bridges;
        QtPortLocator locator;
        return zepa::BridgePortFinder(bridges, locator).findDevice(port);
    }
};

}   // namespace

zepa::PortFinder& currentPortFinder()
{
    static SystemPortFinder systemFinder;
    return installedFinder ? *installedFinder : systemFinder;
}

void installPortFinder(zepa::PortFinder* finder)
{
    // Only the pointer is kept, so the finder must live until another one or nullptr is installed.
    installedFinder = finder;
}
