#include "files/local_time.h"

#include <ctime>
#include <limits>
#include <locale.h>
#include <time.h>

namespace zepa {

std::string formatLocalTime(std::int64_t seconds, const char* pattern)
{
    if constexpr (sizeof(std::time_t) < sizeof(std::int64_t)) {
        if (seconds < std::numeric_limits<std::time_t>::min() || seconds > std::numeric_limits<std::time_t>::max())
            return {};
    }
    // The C locale, whatever locale the application has set: %X must stay 24-hour.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (cLocale == locale_t(nullptr))
        return {};

    tzset();   // follow TZ as it is now, not as it was at the first call
    const auto time = std::time_t(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return {};

    char text[128];
    const std::size_t length = strftime_l(text, sizeof text, pattern, &local, cLocale);
    return std::string(text, length);
}

}  // namespace zepa
