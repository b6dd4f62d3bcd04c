/*
 * Converts between names and PortId values; a non-empty device name takes precedence over the
 * number.
 */
#include "device/port_id.h"

#include <algorithm>

namespace zepa {

std::string portLabel(const PortId& port)
{
    return port.deviceName.empty() ? std::to_string(port.number) : port.deviceName;
}

PortId portFromName(const std::string& name)
{
    // ASCII only: no locale may make "com" mean something else.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    // The length limit leaves one to three digits, so std::stoi cannot overflow: "COM300" gives
    // 300, capped to 255, while "COM1234" stays a device name.
    const bool numbered = name.size() >= 4 && name.size() <= 6 && upper(name[0]) == 'C' && upper(name[1]) == 'O'
                          && upper(name[2]) == 'M'
                          && std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numbered)
        return PortId{0, name};
    return PortId{std::uint8_t(std::min(std::stoi(name.substr(3)), int(kNoPortNumber))), {}};
}

}   // namespace zepa
