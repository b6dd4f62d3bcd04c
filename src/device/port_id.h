#pragma once
// The identity of the tester's serial port. Where serial ports are numbered COM
// ports the one-byte number is the port (255: none; 2..254 count as found).
// On Linux the port is a device (ttyUSB0, /dev/pts/3) and its name is the port.

#include <cstdint>
#include <string>

namespace zepa {

inline constexpr std::uint8_t kNoPortNumber = 255;

struct PortId {
    std::uint8_t number = 0;   // numbered COM port; 0 before a lookup, 255 none
    std::string deviceName;    // device name where the system names its ports

    bool operator==(const PortId&) const = default;
};

// Whether a numbered COM port counts as found: 0, 1 and 255 never do.
constexpr bool portNumberCounts(int number)
{
    return number >= 2 && number <= 254;
}

// Whether discovery counts this port as the tester's.
inline bool portCounts(const PortId& port)
{
    return port.deviceName.empty() ? portNumberCounts(port.number) : true;
}

// The port as the user sees it: "5" for COM5, "ttyUSB0" for a device.
std::string portLabel(const PortId& port);

// A port the user named: "COM7" in any case (Windows' names ignore case) is the
// numbered port 7, a number the byte cannot hold is 255 (none); any other name
// is a device (/dev/ttyUSB0, a pseudo-terminal).
PortId portFromName(const std::string& name);

}   // namespace zepa
