#pragma once
// The messages of the Open and Save commands, blanks included. zepa-cli prints
// them trimmed.

#include <string>

namespace zepa {

inline constexpr const char* kOpenFileFailedMessage = "\n     Open file failed!     \n";
inline constexpr const char* kFileFormatErrorMessage = "\n     File format error!     \n";
inline constexpr const char* kSaveFileFailedMessage = "\n      Save file failed!      \n";

// `message` with `reason` (which file, and why) on a line of its own under it,
// framed by the same blanks: "\n     Open file failed!     \n     <reason>     \n".
inline std::string messageWithReason(const char* message, const std::string& reason)
{
    return reason.empty() ? std::string(message) : std::string(message) + "     " + reason + "     \n";
}

}   // namespace zepa
