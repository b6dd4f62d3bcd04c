// The reference the window checks against and the marks it puts on the list:
// pass and fail for tested cables, nothing for empty and damaged slots, and a
// test reference that outlives the results it came from.

#include "results/reference_tally.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace zepa {
namespace {

using test::RecordBuilder;

// Slots: 001 straight 8 + ground, 002 straight 8, 003 empty, 004 damaged,
// 005 straight 8 + ground with pin 5 open, 006 straight 6 + ground.
ResultSet mixedLot()
{
    ResultSet set{};
    set.count = 6;
    set.records[0] = RecordBuilder().pins(8).straight().groundsJoined();
    set.records[1] = RecordBuilder().pins(8).straight();
    set.records[2] = RecordBuilder().pins(0);
    set.records[3] = RecordBuilder().pins(255).straight();
    set.records[4] = RecordBuilder()
                         .pins(8)
                         .link(1, 1)
                         .link(2, 2)
                         .link(3, 3)
                         .link(4, 4)
                         .link(6, 6)
                         .link(7, 7)
                         .link(8, 8)
                         .groundsJoined();
    set.records[5] = RecordBuilder().pins(6).straight().groundsJoined();
    return set;
}

constexpr RowMark P = RowMark::Pass, F = RowMark::Fail, N = RowMark::None;

struct TallyCase {
    const char* name;
    ReferenceChoice choice;
    std::vector<RowMark> marks;
    const char* text;
};

void PrintTo(const TallyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReferenceTallyTable : public ::testing::TestWithParam<TallyCase> {};

TEST_P(ReferenceTallyTable, MarksEveryRowAndCountsPassesAndFailures)
{
    const TallyCase& c = GetParam();
    const ReferenceTally tally = tallyAgainst(mixedLot(), c.choice);
    EXPECT_EQ(tally.marks, c.marks);
    EXPECT_EQ(tallyText(tally, c.choice), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Lot, ReferenceTallyTable,
    ::testing::Values(TallyCase{"none", ReferenceChoice(), {N, N, N, N, N, N}, ""},
                      TallyCase{"straight",
                                ReferenceChoice::straight(),
                                {F, P, N, N, F, F},
                                "Reference: straight-through - 1 pass, 3 fail, 1 damaged"},
                      TallyCase{"straight_with_ground",
                                ReferenceChoice::straightWithGround(),
                                {P, F, N, N, F, P},
                                "Reference: straight-through with ground - 2 pass, 2 fail, 1 damaged"},
                      // A test reference keeps its own pin count: the 6-pin cable fails on that alone.
                      TallyCase{"test_1",
                                *ReferenceChoice::ofTest(1, mixedLot().records[0]),
                                {P, F, N, N, F, F},
                                "Reference: test 001 - 1 pass, 3 fail, 1 damaged"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReferenceChoiceTest, OnlyATestedRecordCanBeTheReference)
{
    const ResultSet lot = mixedLot();
    EXPECT_FALSE(ReferenceChoice::ofTest(3, lot.records[2]).has_value()) << "empty";
    EXPECT_FALSE(ReferenceChoice::ofTest(4, lot.records[3]).has_value()) << "damaged";
    EXPECT_FALSE(ReferenceChoice::ofTest(0, lot.records[0]).has_value());
    EXPECT_FALSE(ReferenceChoice::ofTest(101, lot.records[0]).has_value());
    ASSERT_TRUE(ReferenceChoice::ofTest(100, lot.records[0]).has_value());
    EXPECT_FALSE(ReferenceChoice().reference().has_value());
}

// Another file or an upload replaces the results: the reference keeps checking
// against the record it was chosen from, and says so once its slot holds another.
TEST(ReferenceChoiceTest, ATestReferenceOutlivesItsResults)
{
    const ResultSet lot = mixedLot();
    const ReferenceChoice chosen = *ReferenceChoice::ofTest(2, lot.records[1]);
    EXPECT_TRUE(chosen.isShownTest(2));

    // The same file again: still test 002 of what is shown.
    EXPECT_EQ(chosen.afterResultsReplaced(lot), chosen);

    ResultSet other{};
    other.count = 3;
    other.records[0] = lot.records[1];   // the reference's cable, now in slot 1
    other.records[1] = lot.records[0];   // another cable in its slot
    other.records[2] = lot.records[1];
    const ReferenceChoice kept = chosen.afterResultsReplaced(other);
    EXPECT_EQ(kept.title(), "test 002 of the earlier results");
    EXPECT_FALSE(kept.isShownTest(2));
    EXPECT_EQ(tallyAgainst(other, kept).marks, (std::vector<RowMark>{P, F, P}));

    // Earlier stays earlier, even if its slot later holds the same record again.
    ResultSet again = other;
    again.records[1] = lot.records[1];
    EXPECT_EQ(kept.afterResultsReplaced(again).title(), "test 002 of the earlier results");

    // A set too short to hold the slot.
    ResultSet shorter = lot;
    shorter.count = 1;
    EXPECT_TRUE(chosen.afterResultsReplaced(shorter).isFromEarlierResults());

    // Built-in references have no results to lose.
    EXPECT_EQ(ReferenceChoice::straight().afterResultsReplaced(other), ReferenceChoice::straight());
}

}   // namespace
}   // namespace zepa
