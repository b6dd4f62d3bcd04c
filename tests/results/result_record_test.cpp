// The checksum rule: which records a received set marks as damaged.

#include "results/result_record.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zepa {
namespace {

using test::RecordBuilder;

ResultRecord allBytes(std::uint8_t pinCount, std::uint8_t groupByte, std::uint8_t checksum)
{
    RecordBuilder builder = RecordBuilder().pins(pinCount);
    for (int offset = 1; offset <= 246; ++offset)
        builder.byte(offset, groupByte);
    return builder.byte(247, checksum);
}

struct ChecksumCase {
    const char* name;
    ResultRecord record;
    std::uint8_t pinCountAfter;
};

void PrintTo(const ChecksumCase& c, std::ostream* out) { *out << c.name; }

class Checksums : public testing::TestWithParam<ChecksumCase> {};

TEST_P(Checksums, MarkOnlyDamagedRecords)
{
    const ChecksumCase& c = GetParam();
    ResultSet set{};
    set.count = 1;
    set.records[0] = c.record;
    verifyChecksums(set);

    ResultRecord expected = c.record;
    expected.pinCount = c.pinCountAfter;
    // Only the pin count may change: links, checksum and spare stay as received.
    EXPECT_EQ(0, std::memcmp(&set.records[0], &expected, sizeof expected));
}

INSTANTIATE_TEST_SUITE_P(Records, Checksums, testing::Values(
    ChecksumCase{"AllZeroWithChecksum0Passes", allBytes(8, 0x00, 0), 8},
    ChecksumCase{"AllZeroWithChecksum1IsMarked", allBytes(8, 0x00, 1), 255},
    // 246 x 255 = 62730, and 62730 mod 256 = 10.
    ChecksumCase{"AllFFWithChecksum10Passes", allBytes(40, 0xFF, 10), 40},
    ChecksumCase{"AllFFWithChecksum9IsMarked", allBytes(40, 0xFF, 9), 255},
    ChecksumCase{"SealedRecordPasses", RecordBuilder().pins(8).straight().groundsJoined().sealed(), 8},
    // Group 20 lies beyond an 8-pin cable but is still summed.
    ChecksumCase{"ChangeInUninterpretedGroupIsMarked",
                 RecordBuilder().pins(8).straight().sealed().byte(1 + 6 * 20 + 2, 0x10), 255},
    ChecksumCase{"ChangeInLastGroupByteIsMarked",
                 RecordBuilder().pins(8).straight().sealed().byte(246, 0x01), 255},
    ChecksumCase{"SpareByteIsNotSummed", RecordBuilder().pins(8).straight().sealed().byte(248, 0x5A), 8},
    ChecksumCase{"PinCountIsNotSummed", RecordBuilder().pins(8).straight().sealed().byte(0, 12), 12},
    ChecksumCase{"EmptyRecordIsNeverVerified", RecordBuilder().pins(0).link(1, 1).byte(247, 0x33), 0},
    ChecksumCase{"DamagedMarkWithMatchingChecksumStays", RecordBuilder().pins(255).link(1, 1).sealed(), 255},
    ChecksumCase{"DamagedMarkWithWrongChecksumStays", RecordBuilder().pins(255).link(1, 1).byte(247, 7), 255}),
    [](const testing::TestParamInfo<ChecksumCase>& info) { return std::string(info.param.name); });

TEST(ChecksumSlots, OnlySlotsBelowCountAreVerified)
{
    const ResultRecord bad = RecordBuilder().pins(8).straight().byte(247, 0x99);
    const ResultRecord good = RecordBuilder().pins(8).straight().sealed();
    ResultSet set{};
    set.count = 3;
    set.records[0] = good;
    set.records[1] = bad;
    set.records[2] = bad;
    set.records[3] = bad;    // at count: carried, never verified
    set.records[99] = bad;

    verifyChecksums(set);

    EXPECT_EQ(set.records[0].pinCount, 8);
    EXPECT_EQ(set.records[1].pinCount, 255);
    EXPECT_EQ(set.records[2].pinCount, 255);
    EXPECT_EQ(set.records[3].pinCount, 8);
    EXPECT_EQ(set.records[99].pinCount, 8);
}

TEST(ChecksumSlots, CountZeroChecksNothing)
{
    ResultSet set{};
    set.records[0] = RecordBuilder().pins(8).straight().byte(247, 0x99);
    verifyChecksums(set);
    EXPECT_EQ(set.records[0].pinCount, 8);
}

TEST(RecordLayout, SlotsSitWhereTheWireHasThem)
{
    ResultSet set{};
    set.records[1].spare = 0xAB;
    set.records[99].groups[40].groundLink = 0xCD;
    const auto bytes = bytesOf(set);
    EXPECT_EQ(bytes[1 + 249 * 1 + 248], 0xAB);
    EXPECT_EQ(bytes[1 + 249 * 99 + 1 + 6 * 40 + 5], 0xCD);
    EXPECT_EQ(bytes.size(), 24901u);
}

}  // namespace
}  // namespace zepa
