#pragma once
// Local-time texts: the default file name, the reports' time lines, the printed date.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace zepa {

inline constexpr const char* kDefaultFileNamePattern = "ZEPA-k_%Y%m%d_%H%M%S";

// `seconds` since 1970-01-01 00:00:00 UTC as the computer's local time,
// formatted by formatCalendarTime. Empty when the time cannot be converted
// or the text would need more than 127 characters.
std::string formatLocalTime(std::int64_t seconds, const char* pattern);

// `seconds` as the local calendar time of the computer's time zone, daylight
// saving included; nullopt when it cannot be converted. POSIX systems follow TZ;
// Windows follows the system's time zone and never reads TZ, whose rules its C
// runtime gets wrong.
std::optional<std::tm> localCalendarTime(std::int64_t seconds);

// `time` formatted by strftime `pattern`, with %X written out as %H:%M:%S: the
// texts hold only digits, so no locale (and no locale-aware C runtime) is needed.
// Empty for a year outside 0..9999 or a text of more than 127 characters.
std::string formatCalendarTime(const std::tm& time, const char* pattern);

}   // namespace zepa
