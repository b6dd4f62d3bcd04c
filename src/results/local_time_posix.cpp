// Local calendar time on POSIX systems: the C library's conversion, following TZ.

#include "results/local_time.h"

#include <limits>
#include <time.h>

namespace zepa {

std::optional<std::tm> localCalendarTime(std::int64_t seconds)
{
    if constexpr (sizeof(std::time_t) < sizeof(std::int64_t)) {
        if (seconds < std::numeric_limits<std::time_t>::min() || seconds > std::numeric_limits<std::time_t>::max())
            return std::nullopt;
    }
    tzset();   // follow TZ as it is now, not as it was at the first call
    const auto time = std::time_t(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return std::nullopt;
    return local;
}

}   // namespace zepa
