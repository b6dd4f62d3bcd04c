// Local calendar time on Windows: the system's time zone, through its own API.

#include "results/local_time.h"
#include "results/windows_local_time.h"

namespace zepa {
namespace {

constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::int64_t kFileTimeTicksPerSecond = 10000000;

int dayOfYear(const SYSTEMTIME& date)
{
    static constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int year = date.wYear;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDaysBeforeMonth[date.wMonth - 1] + (leap && date.wMonth > 2 ? 1 : 0) + date.wDay - 1;
}

}   // namespace

std::optional<std::tm> windowsLocalTime(std::int64_t seconds, const TIME_ZONE_INFORMATION* zone)
{
    if (seconds < -kSecondsFrom1601To1970 || seconds > INT64_MAX / kFileTimeTicksPerSecond - kSecondsFrom1601To1970)
        return std::nullopt;
    const auto ticks = std::uint64_t((seconds + kSecondsFrom1601To1970) * kFileTimeTicksPerSecond);
    const FILETIME fileTime{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
    SYSTEMTIME utc;
    if (!FileTimeToSystemTime(&fileTime, &utc))
        return std::nullopt;

    // The rules of the year in question: a zone's dates may change from year to
    // year. (The ...Ex conversion, which would look them up itself, crashes Wine 8.)
    TIME_ZONE_INFORMATION system;
    if (zone == nullptr) {
        if (!GetTimeZoneInformationForYear(utc.wYear, nullptr, &system))
            return std::nullopt;
        zone = &system;
    }
    SYSTEMTIME local;
    if (!SystemTimeToTzSpecificLocalTime(zone, &utc, &local))
        return std::nullopt;

    std::tm calendar{};
    calendar.tm_year = local.wYear - 1900;
    calendar.tm_mon = local.wMonth - 1;
    calendar.tm_mday = local.wDay;
    calendar.tm_hour = local.wHour;
    calendar.tm_min = local.wMinute;
    calendar.tm_sec = local.wSecond;
    calendar.tm_wday = local.wDayOfWeek;
    calendar.tm_yday = dayOfYear(local);
    calendar.tm_isdst = -1;   // not needed by the digits we print
    return calendar;
}

std::optional<std::tm> localCalendarTime(std::int64_t seconds)
{
    return windowsLocalTime(seconds, nullptr);
}

}   // namespace zepa
