// Local-time texts. The test runs with TZ set to Central European time (UTC+1,
// UTC+2 in summer), so a slip to UTC shows; its UsEasternTime cases run again
// in a second ctest entry with TZ set to US Eastern time. On Windows the zone
// comes from the system (Wine takes it from TZ), and the conversion is also
// checked against explicit zone rules.

#include "results/local_time.h"

#ifdef _WIN32
#include "results/windows_local_time.h"
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace zepa {
namespace {

constexpr std::int64_t kWorkedExampleTime = 1797239382;   // 2026-12-14 10:09:42 CET
constexpr std::int64_t kEveningTime = 1797278700;         // 2026-12-14 21:05:00 CET
constexpr std::int64_t kSummerNoon = 1782900000;          // 2026-07-01 12:00:00 CEST

TEST(FormatLocalTime, DefaultFileName)
{
    EXPECT_EQ(formatLocalTime(kWorkedExampleTime, kDefaultFileNamePattern), "ZEPA-k_20261214_100942");
}

TEST(FormatLocalTime, TimeLineIsLocal24HourTime)
{
    EXPECT_EQ(formatLocalTime(kEveningTime, "Time: ,%Y-%m-%d %X \r\n"), "Time: ,2026-12-14 21:05:00 \r\n");
    EXPECT_EQ(formatLocalTime(kSummerNoon, "%Y-%m-%d %X"), "2026-07-01 12:00:00");
    EXPECT_EQ(formatLocalTime(0, "%Y-%m-%d %X"), "1970-01-01 01:00:00");
}

TEST(FormatLocalTime, PercentSignsAreNotConversions)
{
    EXPECT_EQ(formatLocalTime(kEveningTime, "%%X %%%X 100%%"), "%X %21:05:00 100%");
}

TEST(FormatLocalTime, TextsOver127CharactersAreEmpty)
{
    EXPECT_EQ(formatLocalTime(kWorkedExampleTime, std::string(127, 'x').c_str()), std::string(127, 'x'));
    EXPECT_EQ(formatLocalTime(kWorkedExampleTime, std::string(128, 'x').c_str()), "");
    EXPECT_EQ(formatLocalTime(kWorkedExampleTime, (std::string(120, 'x') + "%Y%m%d").c_str()), "");
    // %X grows by six characters when it is written out.
    EXPECT_EQ(formatLocalTime(kWorkedExampleTime, (std::string(119, 'x') + "%X").c_str()),
              std::string(119, 'x') + "10:09:42");
    EXPECT_EQ(formatLocalTime(kWorkedExampleTime, (std::string(120, 'x') + "%X").c_str()), "");
}

TEST(FormatLocalTime, ATimeBeyondTheCalendarIsEmpty)
{
    EXPECT_EQ(formatLocalTime(std::numeric_limits<std::int64_t>::max(), "%Y"), "");
    EXPECT_EQ(formatLocalTime(std::numeric_limits<std::int64_t>::min(), "%Y"), "");
    EXPECT_EQ(formatLocalTime(253402300800, "%Y"), "");   // 10000-01-01: no four-digit year
}

// Around the summer-time changes of 2026, where the European and the US rules
// differ: Europe changes on the last Sundays of March and October at 01:00 UTC,
// the US on the second Sunday of March and the first of November at 02:00 local.
struct ZoneCase {
    const char* name;
    std::int64_t seconds;
    const char* europe;   // Central European time
    const char* us;       // US Eastern time
};

constexpr ZoneCase kZoneCases[] = {
    {"before the US spring change", 1772953199, "2026-03-08 07:59:59", "2026-03-08 01:59:59"},
    {"at the US spring change", 1772953200, "2026-03-08 08:00:00", "2026-03-08 03:00:00"},
    {"15 March", 1773576000, "2026-03-15 13:00:00", "2026-03-15 08:00:00"},
    {"before the European spring change", 1774745999, "2026-03-29 01:59:59", "2026-03-28 20:59:59"},
    {"at the European spring change", 1774746000, "2026-03-29 03:00:00", "2026-03-28 21:00:00"},
    {"30 March", 1774872000, "2026-03-30 14:00:00", "2026-03-30 08:00:00"},
    {"before the European autumn change", 1792889999, "2026-10-25 02:59:59", "2026-10-24 20:59:59"},
    {"at the European autumn change", 1792890000, "2026-10-25 02:00:00", "2026-10-24 21:00:00"},
    {"28 October", 1793188800, "2026-10-28 13:00:00", "2026-10-28 08:00:00"},
    {"before the US autumn change", 1793512799, "2026-11-01 06:59:59", "2026-11-01 01:59:59"},
    {"at the US autumn change", 1793512800, "2026-11-01 07:00:00", "2026-11-01 01:00:00"},
    {"one second before 1970", -1, "1970-01-01 00:59:59", "1969-12-31 18:59:59"},
};

TEST(CentralEuropeanTime, SystemZoneAroundTheChanges)
{
    for (const ZoneCase& c : kZoneCases)
        EXPECT_EQ(formatLocalTime(c.seconds, "%Y-%m-%d %X"), c.europe) << c.name;
}

// Runs in its own ctest entry, with TZ=EST5EDT,M3.2.0,M11.1.0.
TEST(UsEasternTime, SystemZoneAroundTheChanges)
{
    for (const ZoneCase& c : kZoneCases)
        EXPECT_EQ(formatLocalTime(c.seconds, "%Y-%m-%d %X"), c.us) << c.name;
}

#ifdef _WIN32
// The zones as Windows describes them: bias in minutes west of UTC, and the
// changes as "the nth (5: last) Sunday of a month at an hour of local time".
TIME_ZONE_INFORMATION zone(LONG bias, SYSTEMTIME standardDate, SYSTEMTIME daylightDate)
{
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = bias;
    zone.StandardDate = standardDate;
    zone.DaylightDate = daylightDate;
    zone.DaylightBias = -60;
    return zone;
}

TEST(WindowsZoneRules, ExplicitZonesAroundTheChanges)
{
    //                                     year month weekday day hour
    const TIME_ZONE_INFORMATION europe = zone(-60, {0, 10, 0, 5, 3, 0, 0, 0}, {0, 3, 0, 5, 2, 0, 0, 0});
    const TIME_ZONE_INFORMATION us = zone(300, {0, 11, 0, 1, 2, 0, 0, 0}, {0, 3, 0, 2, 2, 0, 0, 0});
    for (const ZoneCase& c : kZoneCases) {
        const auto inEurope = windowsLocalTime(c.seconds, &europe);
        const auto inUs = windowsLocalTime(c.seconds, &us);
        ASSERT_TRUE(inEurope && inUs) << c.name;
        EXPECT_EQ(formatCalendarTime(*inEurope, "%Y-%m-%d %X"), c.europe) << c.name;
        EXPECT_EQ(formatCalendarTime(*inUs, "%Y-%m-%d %X"), c.us) << c.name;
    }
}

TEST(WindowsZoneRules, TimesOutsideTheSystemCalendarAreRefused)
{
    const TIME_ZONE_INFORMATION utc{};
    EXPECT_TRUE(windowsLocalTime(-11644473600, &utc));   // 1601-01-01, the first day Windows knows
    EXPECT_FALSE(windowsLocalTime(-11644473601, &utc));
    EXPECT_FALSE(windowsLocalTime(std::numeric_limits<std::int64_t>::max(), &utc));
}
#endif

}   // namespace
}   // namespace zepa
