// Filling the result table from a set: rows by slot, eight columns, nothing beyond.

#include "results/result_list.h"
#include "results/result_row.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zepa {
namespace {

using test::RecordBuilder;

std::vector<std::string> rowOf(const ResultTable& table, int row)
{
    std::vector<std::string> cells;
    for (int column = 0; column < kResultColumns; ++column)
        cells.push_back(table.cellText(row, column));
    return cells;
}

// Every pin reaches its own end-B pin and the end-B ground line: 525 characters of
// wiring, nine wiring texts, three more than the list has columns for.
ResultRecord tenColumnRecord()
{
    RecordBuilder builder = RecordBuilder().pins(40).straight();
    for (int pin = 1; pin <= 40; ++pin)
        builder.toGroundB(pin);
    return builder;
}

TEST(FillResultList, IdsFollowTheSlotNotThePositionAmongFullSlots)
{
    ResultSet set{};
    set.count = 4;
    set.records[0] = RecordBuilder().pins(2).straight();
    set.records[1] = RecordBuilder().pins(2).straight();
    set.records[2] = RecordBuilder().pins(0);
    set.records[3] = RecordBuilder().pins(255).straight();
    set.records[4] = RecordBuilder().pins(2).straight();   // beyond the count: never shown

    ResultTable table;
    fillResultList(table, set);

    ASSERT_EQ(table.rowCount(), 4);
    using Cells = std::vector<std::string>;
    EXPECT_EQ(rowOf(table, 0), (Cells{"001", "(02pin)", "  A01-B01  A02-B02  AGD", "", "", "", "", ""}));
    EXPECT_EQ(rowOf(table, 2), (Cells{"003", "(Empty)", "", "", "", "", "", ""}));
    EXPECT_EQ(rowOf(table, 3), (Cells{"004", "(Error)", "", "", "", "", "", ""}));
}

TEST(FillResultList, WiringBeyondTheEighthColumnIsDropped)
{
    ResultSet set{};
    set.count = 1;
    set.records[0] = tenColumnRecord();
    ASSERT_EQ(buildResultRow(set.records[0], 0).wiringTexts.size(), 9u);

    ResultTable table;
    fillResultList(table, set);
    EXPECT_EQ(table.cellText(0, 2), "  A01-B01-BGD  A02-B02-BGD  A03-B03-BGD  A04-B04-BGD  A05-B05");
    EXPECT_EQ(table.cellText(0, 7), "-B24-BGD  A25-B25-BGD  A26-B26-BGD  A27-B27-BGD  A28-B28-BGD");
    // The six wiring columns hold the first six texts in their order; the rest is gone.
    const ResultRow row = buildResultRow(set.records[0], 0);
    for (int column = 2; column < kResultColumns; ++column)
        EXPECT_EQ(table.cellText(0, column), row.wiringTexts[std::size_t(column - 2)]) << column;
    EXPECT_EQ(table.cellText(0, kResultColumns), "");
    EXPECT_EQ(table.rowCount(), 1);
}

TEST(FillResultList, CountZeroLeavesTheListEmptyAfterEarlierRows)
{
    ResultSet set{};
    set.count = 2;
    set.records[0] = RecordBuilder().pins(1).link(1, 1);
    ResultTable table;
    fillResultList(table, set);
    ASSERT_EQ(table.rowCount(), 2);

    set.count = 0;
    fillResultList(table, set);
    EXPECT_EQ(table.rowCount(), 0);
}

TEST(FillResultList, RefillingGivesTheSameList)
{
    ResultSet set{};
    set.count = 100;
    for (int slot = 0; slot < 100; slot += 3)
        set.records[slot] = RecordBuilder().pins(slot % 41).straight().groundsJoined();
    ResultTable first;
    fillResultList(first, set);
    ResultTable table;
    fillResultList(table, set);
    fillResultList(table, set);
    ASSERT_EQ(table.rowCount(), 100);
    for (int row = 0; row < 100; ++row)
        EXPECT_EQ(rowOf(table, row), rowOf(first, row)) << row;
    EXPECT_EQ(table.cellText(99, 0), "100");
}

}   // namespace
}   // namespace zepa
