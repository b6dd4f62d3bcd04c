// The warning beside a success whose tests are mostly damaged.
#include "device/reply_damage.h"

#include <gtest/gtest.h>

namespace {

using namespace zepa;

ResultSet setWithDamage(int count, int damaged)
{
    ResultSet set{};
    set.count = std::uint8_t(count);
    for (int slot = 0; slot < count; ++slot)
        set.records[slot].pinCount = slot < damaged ? kDamagedPinCount : std::uint8_t(8);
    return set;
}

TEST(DamagedReplyWarning, OnlyWhenMostTestsOfTheReplyAreDamaged)
{
    const struct {
        int count, damaged;
        std::string warning;
    } cases[] = {
        {100, 99, "99 of 100 results are damaged: check the cable and the tester"},
        {100, 51, "51 of 100 results are damaged: check the cable and the tester"},
        {100, 50, ""},   // half is not most
        {1, 1, "1 of 1 results are damaged: check the cable and the tester"},
        {3, 1, ""},
        {0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.damaged) + " of " + std::to_string(c.count));
        EXPECT_EQ(damagedReplyWarning(setWithDamage(c.count, c.damaged)), c.warning);
    }
}

// Slots behind the count are left over from earlier exchanges: they do not count.
TEST(DamagedReplyWarning, SlotsBehindTheCountAreNotLookedAt)
{
    ResultSet set = setWithDamage(100, 100);
    set.count = 4;
    set.records[0].pinCount = 8;
    set.records[1].pinCount = 8;
    EXPECT_EQ(damagedReplyWarning(set), "");
}

}   // namespace
