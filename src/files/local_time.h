#pragma once
// Local-time texts: the default file name, the reports' time lines, the printed date.

#include <cstdint>
#include <string>

namespace zepa {

inline constexpr const char* kDefaultFileNamePattern = "ZEPA-k_%Y%m%d_%H%M%S";

// `seconds` since 1970-01-01 00:00:00 UTC as the computer's local time (TZ and
// daylight saving respected), formatted by strftime `pattern` in the C locale
// (%X is hour:minute:second, 24-hour). Empty when the time cannot be converted
// or the text would need more than 127 characters.
std::string formatLocalTime(std::int64_t seconds, const char* pattern);

}  // namespace zepa
