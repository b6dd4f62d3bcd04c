// Local-time texts. This test runs with TZ set to Central European time (UTC+1,
// UTC+2 in summer), so a slip to UTC shows.

#include "files/local_time.h"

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

TEST(FormatLocalTime, TextsOver127CharactersAreEmpty)
{
    EXPECT_EQ(formatLocalTime(kWorkedExampleTime, std::string(127, 'x').c_str()), std::string(127, 'x'));
    EXPECT_EQ(formatLocalTime(kWorkedExampleTime, std::string(128, 'x').c_str()), "");
    EXPECT_EQ(formatLocalTime(kWorkedExampleTime, (std::string(120, 'x') + "%Y%m%d").c_str()), "");
}

TEST(FormatLocalTime, ATimeBeyondTheCalendarIsEmpty)
{
    EXPECT_EQ(formatLocalTime(std::numeric_limits<std::int64_t>::max(), "%Y"), "");
}

}  // namespace
}  // namespace zepa
