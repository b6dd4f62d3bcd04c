#include "device/port_id.h"

namespace zepa {

std::string portLabel(const PortId& port)
{
    return port.deviceName.empty() ? std::to_string(port.number) : port.deviceName;
}

}  // namespace zepa
