#pragma once
// What a later start tells the running instance, one line over the instance's
// local socket: "forward\n" (come forward) or "open <path>\n" (open this result
// file, then come forward). The path is percent-encoded, so a line break or a
// control character in a file name cannot end or bend the line. The running
// instance only ever opens what it gets, as a file; the line is bounded.

#include <cstddef>
#include <string>
#include <string_view>

namespace zepa {

// The longest line the running instance reads; anything longer is refused.
inline constexpr std::size_t kMaxHandOverLine = 16 * 1024;

struct HandOverRequest {
    enum class Kind { Forward, Open, Invalid };
    Kind kind = Kind::Invalid;
    std::string path;   // Open only: an absolute path, bytes as the sender's file system names them
};

// "forward\n", or "open <encoded path>\n" for a non-empty path.
std::string handOverLine(const std::string& path);

// Reads one whole line (its '\n' included). Invalid: no line end, longer than
// kMaxHandOverLine, an unknown word, a bad escape, a NUL byte, or a path that
// is not absolute.
HandOverRequest parseHandOverLine(std::string_view line);

// Whether `path` is absolute on either kind of system: "/..." or "C:\...",
// "C:/...", "\\server\...".
bool isAbsolutePath(std::string_view path);

}  // namespace zepa
