#pragma once
// Why a serial port would not open, said in the system's words with what to
// do about it: the second line under the link's "Open COM:... failed!". The
// serial port's own error does not tell a refused permission from a port that
// another program holds (both come as a permission error, the second from the
// port's lock file), so the device itself is looked at after the failure.

#include <string>

namespace zepa {

// What the serial port reported when the open failed.
enum class PortOpenError { NotFound, PermissionDenied, Other };

struct PortOpenFacts {
    PortOpenError reported = PortOpenError::Other;
    std::string reportedText;   // the serial port's own words, for Other
    std::string device;         // "/dev/ttyUSB0", "COM7"
    // Where devices are files (POSIX), what the device file showed after the failure.
    bool deviceLookedAt = false;
    bool deviceExists = false;
    bool readWriteAllowed = false;    // for this process, with its current groups
    std::string ownerGroup;           // the device's group, empty when unknown
    bool groupMayReadWrite = false;   // the device's mode lets its group read and write it
    // Discovery found the port moments ago: a port missing now has gone away,
    // where a named one may never have existed.
    bool portWasFound = false;
};

// The reason line, without line breaks; empty when nothing useful is known.
std::string portOpenFailureReason(const PortOpenFacts& facts);

}   // namespace zepa
