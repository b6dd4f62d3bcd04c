// When the line counts as quiet before a request, and when it never will:
// a line looked at every 10 ms, with the bytes each look finds.

#include "device/quiet_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using zepa::QuietLineWatch;
using Verdict = QuietLineWatch::Verdict;

struct LineCase {
    const char* name;
    std::function<std::size_t(std::int64_t ms)> bytesAt;   // what the look at `ms` finds
    Verdict verdict;
    std::int64_t atMs;   // the look that decides
    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

// Looks every kQuietPollMs from 0 until the watch decides (or 60 s pass).
std::pair<Verdict, std::int64_t> watchLine(const LineCase& c)
{
    QuietLineWatch watch(0);
    for (std::int64_t ms = 0; ms <= 60000; ms += zepa::kQuietPollMs) {
        const Verdict verdict = watch.look(c.bytesAt(ms), ms);
        if (verdict != Verdict::Wait)
            return {verdict, ms};
    }
    return {Verdict::Wait, -1};
}

// 38 bytes a look is the line rate (3840 bytes per second).
const LineCase kLines[] = {
    {"cleanLineAfterAShortLook", [](std::int64_t) { return 0u; }, Verdict::Quiet, 40},
    // The last bytes come with the look at 510 ms: 300 ms of quiet after them.
    {"remainderAtLineRateIsWaitedOut", [](std::int64_t ms) { return ms <= 510 ? 38u : 0u; }, Verdict::Quiet, 810},
    {"pauseShorterThanThreeCyclesIsNoEnd",
     [](std::int64_t ms) { return ms <= 100 || (ms >= 350 && ms <= 400) ? 38u : 0u; }, Verdict::Quiet, 700},
    // A count of 255 announces 63496 bytes, 16.5 s on the line: even that ends quiet.
    {"longestReplyAtLineRateIsWaitedOut", [](std::int64_t ms) { return ms < 16530 ? 38u : 0u; }, Verdict::Quiet, 16820},
    // 4000 bytes a look: past 63496 bytes with the sixteenth look.
    {"floodEndsAtTheLongestReplysBytes", [](std::int64_t) { return 4000u; }, Verdict::NeverQuiet, 150},
    // A byte every 200 ms: never 300 ms of quiet. The bound: 16535 ms of the
    // longest reply, 300 ms of quiet after it and a receive cycle, 16935 ms.
    {"trickleEndsAtTheLongestReplysTime", [](std::int64_t ms) { return ms % 200 == 0 ? 1u : 0u; }, Verdict::NeverQuiet,
     16940},
};

const char* nameOf(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Wait:
        return "wait";
    case Verdict::Quiet:
        return "quiet";
    case Verdict::NeverQuiet:
        return "never quiet";
    }
    return "?";
}

class QuietLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(QuietLine, DecidesAtTheRightLook)
{
    const auto [verdict, atMs] = watchLine(GetParam());
    EXPECT_STREQ(nameOf(verdict), nameOf(GetParam().verdict));
    EXPECT_EQ(atMs, GetParam().atMs);
}

INSTANTIATE_TEST_SUITE_P(Lines, QuietLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

}   // namespace
