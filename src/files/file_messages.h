#pragma once
// The messages of the Open and Save commands, blanks included. zepa-cli prints
// them trimmed.

namespace zepa {

inline constexpr const char* kOpenFileFailedMessage = "\n     Open file failed!     \n";
inline constexpr const char* kFileFormatErrorMessage = "\n     File format error!     \n";
inline constexpr const char* kSaveFileFailedMessage = "\n      Save file failed!      \n";

}  // namespace zepa
