#pragma once
// Discovery on Qt: the attached USB-to-UART bridges as QSerialPortInfo lists
// them (vendor id, product id, serial number, port), under the same rule as
// everywhere. Tests install a finder of their own (a pseudo-terminal).

#include "device/discovery.h"

#include <QList>
#include <QSerialPortInfo>

class QtBridgeSource final : public zepa::BridgeSource {
public:
    std::optional<std::uint32_t> bridgeCount() override;
    std::optional<Handle> openBridge(std::uint32_t index) override;
    std::optional<std::uint16_t> vendorId(Handle bridge) override;
    std::optional<std::uint16_t> productId(Handle bridge) override;
    std::string serialText(Handle bridge) override;
    std::string deviceName(Handle bridge) override;
    void closeBridge(Handle) override {}

private:
    QList<QSerialPortInfo> ports_;   // taken once per discovery run
};

// Where ports are numbered ("COM7") the number is the port; elsewhere the device.
// The registry backend (zepa::WindowsPortRegistry behind zepa::RegistryPortLocator)
// replaces this when the bridge vendor's own enumeration is used instead of
// QSerialPortInfo, which reads the port's name itself.
class QtPortLocator final : public zepa::PortLocator {
public:
    zepa::PortId locate(zepa::BridgeInfo& bridge) override;
};

// The finder the upload dialog and zepa-cli use.
zepa::PortFinder& currentPortFinder();
// Installs `finder` (not owned); nullptr brings back the system's bridges.
void installPortFinder(zepa::PortFinder* finder);
