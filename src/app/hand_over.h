#pragma once
// What a later start tells the running instance, one line per connection to
// the instance's local socket: "forward\n" (come forward), "open <path>\n" (open
// this result file, then come forward) or "port <device>\n" (upload from this
// serial device from now on; a request to come forward follows on its own
// connection). Path and device are percent-encoded, so a line break or a
// control character in a name cannot end or bend the line. The running
// instance only ever opens a path as a file and a device as the tester's port;
// the line is bounded.

#include <cstddef>
#include <string>
#include <string_view>

namespace zepa {

// The longest line the running instance reads; anything longer is refused.
inline constexpr std::size_t kMaxHandOverLine = 16 * 1024;

struct HandOverRequest {
    enum class Kind { Forward, Open, UsePort, Invalid };
    Kind kind = Kind::Invalid;
    std::string path;     // Open only: an absolute path, bytes as the sender's file system names them
    std::string device;   // UsePort only: the device as the user named it ("/dev/ttyUSB0", "COM7")
};

// "forward\n", or "open <encoded path>\n" for a non-empty path.
std::string handOverLine(const std::string& path);

// "port <encoded device>\n"; `device` is not empty.
std::string portHandOverLine(const std::string& device);

// Reads one whole line (its '\n' included). Invalid: no line end, longer than
// kMaxHandOverLine, an unknown word, a bad escape, a NUL byte, a path that is
// not absolute, or an empty device.
HandOverRequest parseHandOverLine(std::string_view line);

// Whether `path` is absolute on either kind of system: "/..." or "C:\...",
// "C:/...", "\\server\...".
bool isAbsolutePath(std::string_view path);

}   // namespace zepa
