// The cables a lot's tests make: which tests are a cable's tests, which are
// retests, and the archive window's "retest" note agreeing with the count the
// lot report prints. The report's yields are tested with the report.

#include "results/cable_tally.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zepa {
namespace {

constexpr TestVerdict P = TestVerdict::Pass, F = TestVerdict::Fail, E = TestVerdict::Empty, X = TestVerdict::Error,
                      N = TestVerdict::None;

// `noted`: the tests the archive window notes "retest" on, told how many tests
// of their serial in the lot judge the cable. A serial the lot report counts
// no retest of gets no note.
TEST(CableTally, OnlyTestsThatJudgeTheirCableAreRetests)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::string, TestVerdict>> tests;   // serial and verdict, oldest first
        int cables, retests, noted;
    } cases[] = {
        {"a cable tested twice", {{"S1", F}, {"S1", P}}, 1, 1, 2},
        {"a damaged record is a test of its cable", {{"S1", X}, {"S1", F}}, 1, 1, 2},
        {"an empty slot given the serial too", {{"S1", E}, {"S1", P}}, 1, 0, 0},
        {"a test archived without a reference given the serial too", {{"S1", N}, {"S1", P}}, 1, 0, 0},
        {"a cable tested twice beside an empty slot of its serial", {{"S1", P}, {"S1", E}, {"S1", F}}, 1, 1, 2},
        {"tests without a serial are cables of their own", {{"", P}, {"", P}, {"", E}}, 2, 0, 0},
        {"two cables, one tested three times", {{"S1", F}, {"S2", P}, {"S1", F}, {"S1", P}}, 2, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CableTally tally;
        std::map<std::string, int> judging;   // as the archive counts them for the window
        for (const auto& [serial, verdict] : c.tests) {
            tally.add(serial, verdict);
            judging[serial] += judgesCable(verdict);
        }
        EXPECT_EQ(tally.counts().cables, c.cables);
        EXPECT_EQ(tally.counts().retests, c.retests);
        int noted = 0;
        for (const auto& [serial, verdict] : c.tests)
            noted += !serial.empty() && isRetest(verdict, judging[serial]);
        EXPECT_EQ(noted, c.noted);
    }
}

}   // namespace
}   // namespace zepa
