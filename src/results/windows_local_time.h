#pragma once
// Local calendar time on Windows, from a time zone's own rules: the C runtime
// reads only TZ's old "CET-1CEST" form, applies US summer-time dates to it and
// knows no time before 1970.

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <optional>

namespace zepa {

// `seconds` since 1970 (UTC) in `zone`, or in the system's time zone with its
// rules for that year when `zone` is null; nullopt outside 1601..30827.
std::optional<std::tm> windowsLocalTime(std::int64_t seconds, const TIME_ZONE_INFORMATION* zone);

}   // namespace zepa
