// The checksum rule (which records a received set marks as damaged), and records
// read from hand-written wire bytes.

#include "results/result_record.h"
#include "results/result_row.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

void PrintTo(const ChecksumCase& c, std::ostream* out)
{
    *out << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(
    Records, Checksums,
    testing::Values(
        ChecksumCase{"AllZeroWithChecksum0Passes", allBytes(8, 0x00, 0), 8},
        ChecksumCase{"AllZeroWithChecksum1IsMarked", allBytes(8, 0x00, 1), 255},
        // 246 x 255 = 62730, and 62730 mod 256 = 10.
        ChecksumCase{"AllFFWithChecksum10Passes", allBytes(40, 0xFF, 10), 40},
        ChecksumCase{"AllFFWithChecksum9IsMarked", allBytes(40, 0xFF, 9), 255},
        ChecksumCase{"SealedRecordPasses", RecordBuilder().pins(8).straight().groundsJoined().sealed(), 8},
        // Group 20 lies beyond an 8-pin cable but is still summed.
        ChecksumCase{"ChangeInUninterpretedGroupIsMarked",
                     RecordBuilder().pins(8).straight().sealed().byte(1 + 6 * 20 + 2, 0x10), 255},
        ChecksumCase{"ChangeInLastGroupByteIsMarked", RecordBuilder().pins(8).straight().sealed().byte(246, 0x01), 255},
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
    set.records[3] = bad;   // at count: carried, never verified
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

// tests/data/files/checksums.tsi: a result file of five records written byte by
// byte (offsets below are within a record), the checksums summed on paper.
//   slot 0: 3 pins. 1:01 (A1-B1), 7:06 (A2-B2, A2-B3), 13:04 (A3-B3), 246:01 (AGD-BGD).
//           Sum 1 + 6 + 4 + 1 = 12: checksum 0C. Spare 248:5A, outside the sum.
//   slot 1: 40 pins straight: group g holds bit g%8 in map byte g/8, so each of the
//           five map columns adds 1 + 2 + ... + 128 = 255. Group 4's ground byte 30:02
//           is no link but is summed; 246:01. 5 x 255 + 2 + 1 = 1278 = 4 x 256 + 254:
//           checksum FE.
//   slot 2: 2 pins crossed, 1:02 (A1-B2), 7:01 (A2-B1), and 183:80 in group 30, which a
//           2-pin cable leaves uninterpreted. Sum 02 + 01 + 80 = 83; the file holds 03,
//           as if group 30 were not summed: damaged.
//   slot 3: empty (0), a stray 1:01 and checksum 55: never verified.
//   slot 4: the damaged mark FF, 1:01, checksum 01 (matching).
ResultSet handWrittenSet()
{
    std::ifstream file(ZEPA_TEST_DATA_DIR "/files/checksums.tsi", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ResultSet set{};
    const std::size_t body = 16;
    if (bytes.size() == body + 1 + 5 * kRecordSize)
        std::memcpy(&set, bytes.data() + body, bytes.size() - body);
    return set;
}

TEST(HandWrittenRecords, ReadBackTheFieldsTheWireBytesHold)
{
    const ResultSet set = handWrittenSet();
    ASSERT_EQ(set.count, 5) << "fixture missing or of the wrong size";
    const ResultRecord& three = set.records[0];
    EXPECT_EQ(three.pinCount, 3);
    EXPECT_TRUE(isLinked(three, 0, 1));
    EXPECT_FALSE(isLinked(three, 1, 1));
    EXPECT_TRUE(isLinked(three, 1, 2));
    EXPECT_TRUE(isLinked(three, 1, 3));
    EXPECT_TRUE(isLinked(three, 2, 3));
    EXPECT_TRUE(hasGroundLink(three, kGroundGroup));
    EXPECT_FALSE(hasGroundLink(three, 0));
    EXPECT_EQ(three.checksum, 0x0C);
    EXPECT_EQ(three.spare, 0x5A);
    const ResultRow row = buildResultRow(three, 0);
    EXPECT_EQ(row.wiringTexts, std::vector<std::string>{"  A01-B01  A02-B02-B03  A03-B03  AGD-BGD"});

    const ResultRecord& forty = set.records[1];
    EXPECT_EQ(forty.pinCount, 40);
    EXPECT_TRUE(isLinked(forty, 7, 8));   // byte 0, bit 7
    EXPECT_TRUE(isLinked(forty, 8, 9));   // byte 1, bit 0
    EXPECT_FALSE(isLinked(forty, 8, 8));
    EXPECT_TRUE(isLinked(forty, 39, 40));   // byte 4, bit 7
    EXPECT_EQ(forty.groups[4].groundLink, 2);
    EXPECT_FALSE(hasGroundLink(forty, 4));   // only 1 links the ground line
    EXPECT_TRUE(hasGroundLink(forty, kGroundGroup));
    EXPECT_EQ(forty.checksum, 0xFE);

    EXPECT_TRUE(isLinked(set.records[2], 30, 24));   // the stray bit in group 30
    EXPECT_EQ(set.records[2].checksum, 0x03);
}

TEST(HandWrittenRecords, ChecksumsSummedOnPaperAgreeWithTheRule)
{
    ResultSet set = handWrittenSet();
    ASSERT_EQ(set.count, 5) << "fixture missing or of the wrong size";
    EXPECT_EQ(computeChecksum(set.records[0]), 0x0C);
    EXPECT_EQ(computeChecksum(set.records[1]), 0xFE);
    EXPECT_EQ(computeChecksum(set.records[2]), 0x83);

    verifyChecksums(set);
    const std::uint8_t pinCounts[] = {3, 40, 255, 0, 255};
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(set.records[slot].pinCount, pinCounts[slot]) << "slot " << slot;
    EXPECT_EQ(set.records[2].checksum, 0x03) << "the mark leaves the received checksum";
}

}   // namespace
}   // namespace zepa
