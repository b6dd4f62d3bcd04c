#pragma once
// The one place the program reads the clock, so tests can fix the time.

#include <cstdint>
#include <optional>

namespace zepa {

// Seconds since 1970-01-01 00:00:00 UTC.
std::int64_t nowSeconds();

// Tests (and `zepa-cli --time`) pin the clock; std::nullopt gives the real clock back.
void setFixedTime(std::optional<std::int64_t> seconds);

}   // namespace zepa
