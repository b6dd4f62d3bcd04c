// The wiring analysis, row by row: the worked examples of the result list and
// the cases where a plausible slip (grouping, packing, ground line, bit order)
// would change what the user reads.

#include "results/result_row.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zepa {
namespace {

using test::allJoined40;
using test::RecordBuilder;
using Columns = std::vector<std::string>;

// "  Ann" for every pin from..to: end-A pins that reach nothing.
std::string lonePins(int from, int to)
{
    // Each pin takes five characters, so twelve pins make 60 and a thirteenth would reach 65, past
    // the 64 a column may hold. That is why the row of 40 lone pins breaks after pins 12, 24 and
    // 36.
    std::string text;
    char piece[8];
    for (int pin = from; pin <= to; ++pin) {
        std::snprintf(piece, sizeof piece, "  A%02d", pin);
        text += piece;
    }
    return text;
}

// "  Ann-Bnn" for every pin from..to: pins wired straight through.
std::string straightPins(int from, int to)
{
    // A straight pin takes nine characters. Seven make 63, and not even the "  A08" of an eighth
    // fits in 64, so a full column of straight wiring holds seven pins.
    std::string text;
    char piece[12];
    for (int pin = from; pin <= to; ++pin) {
        std::snprintf(piece, sizeof piece, "  A%02d-B%02d", pin, pin);
        text += piece;
    }
    return text;
}

// `prefix` and then "-<prefix>nn" for nn = from..to, e.g. numbered("-B", 1, 3) = "-B01-B02-B03".
std::string numbered(const char* prefix, int from, int to)
{
    // The prefix brings its own dash, and with "-A" or "-B" each piece is four characters. If
    // `from` is greater than `to`, the text is empty.
    std::string text;
    char piece[12];
    for (int n = from; n <= to; ++n) {
        std::snprintf(piece, sizeof piece, "%s%02d", prefix, n);
        text += piece;
    }
    return text;
}

// Returns the builder and not a finished record, so a case can still add to it, as the one with
// joined grounds does. Left as it is, end A's ground reaches nothing and the row ends in a bare
// "AGD".
RecordBuilder straight8()
{
    return RecordBuilder().pins(8).straight();
}

// Pins 3 and 4 both reach B03 and B04: two links each, the first being B03, so they print as one
// group. With only one of the two extra links the sizes would be 2 and 1 and the pins would stay
// apart.
RecordBuilder shorted34()
{
    return RecordBuilder().pins(8).straight().link(3, 4).link(4, 3);
}

// Pins 1 and 3 are swapped, and so are 2 and 6. Each pin has one link and no two pins share it, so
// nothing groups and the row stays in end-A order.
RecordBuilder crossed8()
{
    RecordBuilder builder = RecordBuilder().pins(8).link(1, 3).link(2, 6).link(3, 1).link(6, 2);
    for (int pin : {4, 5, 7, 8})
        builder.link(pin, pin);
    return builder.groundsJoined();
}

// The open pin prints as "  A05" without a link, which shifts the column break: 36 + 5 + 18 = 59
// characters up to pin 7, then "  A08" ends exactly at 64 and its "-B08" starts the next column.
RecordBuilder pin5Open()
{
    RecordBuilder builder = RecordBuilder().pins(8);
    for (int pin : {1, 2, 3, 4, 6, 7, 8})
        builder.link(pin, pin);
    return builder;
}

// Pins 2, 5 and 7 each reach B02, B05 and B07. They are not neighbours, so the row must gather
// them where pin 2 stands and leave pins 5 and 7 out of their own places.
RecordBuilder chain257()
{
    RecordBuilder builder = RecordBuilder().pins(8);
    for (int pin : {1, 3, 4, 6, 8})
        builder.link(pin, pin);
    for (int a : {2, 5, 7})
        for (int b : {2, 5, 7})
            builder.link(a, b);
    return builder;
}

// The whole all-joined text cut into the column lengths 61, 64, 64, 64, 64 and 12.
Columns allJoined40Columns()
{
    // One group of 329 characters: 5 for the first pin, 39 x 4 for the other end-A pins, 4 for
    // AGD, 40 x 4 for end B and 4 for BGD.
    const std::string whole = "  A01" + numbered("-A", 2, 40) + "-AGD" + numbered("-B", 1, 40) + "-BGD";
    Columns columns;
    std::size_t at = 0;
    // The first column stops at 5 + 14 x 4 = 61, since another piece would make 65. After that
    // sixteen pieces fill 64 exactly, and three are left for the last 12. The lengths add up to
    // 329, so the cuts lose nothing.
    for (std::size_t length : {61u, 64u, 64u, 64u, 64u, 12u}) {
        columns.push_back(whole.substr(at, length));
        at += length;
    }
    return columns;
}

// The name also becomes part of the GoogleTest test name, so it must be unique within its table
// and use only letters and digits.
struct RowCase {
    const char* name;
    ResultRecord record;
    const char* pinText;
    Columns columns;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the case as
// raw bytes.
void PrintTo(const RowCase& row, std::ostream* out)
{
    *out << row.name;
}

class WiringRows : public testing::TestWithParam<RowCase> {};

TEST_P(WiringRows, GiveTheListTexts)
{
    const RowCase& c = GetParam();
    const ResultRow row = buildResultRow(c.record, 0);
    EXPECT_EQ(row.idText, "001");
    EXPECT_EQ(row.pinText, c.pinText);
    EXPECT_EQ(row.wiringTexts, c.columns);
    // Checked on the built texts themselves, so a case whose expected column was typed too long
    // fails too, even if the row agrees with it.
    for (const std::string& text : row.wiringTexts)
        EXPECT_LE(text.size(), 64u) << text;
}

// The ground line of end A is grouped like a pin. In GroundAJoinsPin3Group, pin 3 and AGD each
// have BGD as their only link and print as "A03-AGD-BGD". In Pin4AlsoReachesGroundB, pin 4 has two
// links and AGD one, so they stay apart although both reach BGD.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, WiringRows,
    testing::Values(RowCase{"Straight8GroundsJoined",
                            straight8().groundsJoined(),
                            "(08pin)",
                            {straightPins(1, 7), "  A08-B08  AGD-BGD"}},
                    RowCase{"Straight8GroundsOpen", straight8(), "(08pin)", {straightPins(1, 7), "  A08-B08  AGD"}},
                    RowCase{"Pins3And4Shorted",
                            shorted34(),
                            "(08pin)",
                            {"  A01-B01  A02-B02  A03-A04-B03-B04  A05-B05  A06-B06  A07-B07", "  A08-B08  AGD"}},
                    RowCase{"Pin5ReachesNothingColumnEndsAt64",
                            pin5Open(),
                            "(08pin)",
                            {"  A01-B01  A02-B02  A03-B03  A04-B04  A05  A06-B06  A07-B07  A08", "-B08  AGD"}},
                    RowCase{"Crossed8",
                            crossed8(),
                            "(08pin)",
                            {"  A01-B03  A02-B06  A03-B01  A04-B04  A05-B05  A06-B02  A07-B07", "  A08-B08  AGD-BGD"}},
                    RowCase{"Pin4AlsoReachesGroundB",
                            RecordBuilder().pins(4).straight().toGroundB(4).groundsJoined(),
                            "(04pin)",
                            {"  A01-B01  A02-B02  A03-B03  A04-B04-BGD  AGD-BGD"}},
                    RowCase{"GroundAJoinsPin3Group",
                            RecordBuilder().pins(4).link(1, 1).link(2, 2).link(4, 4).toGroundB(3).groundsJoined(),
                            "(04pin)",
                            {"  A01-B01  A02-B02  A03-AGD-BGD  A04-B04"}},
                    RowCase{"GroundAReachesB1",
                            RecordBuilder().pins(2).link(2, 2).groundALink(1),
                            "(02pin)",
                            {"  A01  A02-B02  AGD-B01"}},
                    RowCase{"FortyPinsReachNothing",
                            RecordBuilder().pins(40),
                            "(40pin)",
                            {lonePins(1, 12), lonePins(13, 24), lonePins(25, 36), lonePins(37, 40) + "  AGD"}},
                    RowCase{"Straight40FillsColumns2To7",
                            RecordBuilder().pins(40).straight().groundsJoined(),
                            "(40pin)",
                            {straightPins(1, 7), straightPins(8, 14), straightPins(15, 21), straightPins(22, 28),
                             straightPins(29, 35), straightPins(36, 40) + "  AGD-BGD"}}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// In the first case pin 1 reaches B01 and B02, pin 2 reaches B01 and B03: two links each, both
// starting at B01, so they group, and the group prints the links of its lowest pin. In the second
// the first links are B01 and B02, so the pins stay apart. Pins without links are equal in size
// too, yet each keeps its own place.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, WiringRows,
    testing::Values(
        // Same size and same first link group the pins, although pin 2 reaches B03 and not B02.
        RowCase{"GroupingComparesSizeAndFirstLinkOnly",
                RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3).link(3, 3),
                "(03pin)",
                {"  A01-A02-B01-B02  A03-B03  AGD"}},
        RowCase{"SameSizeOtherFirstLinkStaysApart",
                RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 2).link(2, 3),
                "(03pin)",
                {"  A01-B01-B02  A02-B02-B03  A03  AGD"}},
        RowCase{"PinsWithoutLinksNeverGroup", RecordBuilder().pins(3), "(03pin)", {"  A01  A02  A03  AGD"}},
        RowCase{"GroupChainedAtItsLowestPin",
                chain257(),
                "(08pin)",
                {"  A01-B01  A02-A05-A07-B02-B05-B07  A03-B03  A04-B04  A06-B06", "  A08-B08  AGD"}},
        RowCase{"AllJoined40", allJoined40(), "(40pin)", allJoined40Columns()},
        RowCase{"LinkPieceEndingAt64Stays",
                RecordBuilder().pins(12).link(12, 12),
                "(12pin)",
                {lonePins(1, 11) + "  A12-B12", "  AGD"}},
        RowCase{"LinkPieceReaching65MovesAndTheGroupContinues",
                [] {
                    // "  A01" and fourteen links make 5 + 56 = 61 characters; the fifteenth would
                    // reach 65 and moves on whole. In the second column its four characters and
                    // twelve lone pins make exactly 64.
                    RecordBuilder builder = RecordBuilder().pins(15);
                    for (int b = 1; b <= 15; ++b)
                        builder.link(1, b);
                    return builder;
                }(),
                "(15pin)",
                {"  A01" + numbered("-B", 1, 14), "-B15" + lonePins(2, 13), "  A14  A15  AGD"}},
        RowCase{"OnlyGroundValue1IsALink",
                RecordBuilder().pins(2).straight().byte(1 + 5, 0xFF).byte(1 + 6 * 40 + 5, 2),
                "(02pin)",
                {"  A01-B01  A02-B02  AGD"}},
        // Byte 1 bit 0 of a map is end-B pin 9, byte 4 bit 7 is pin 40 (set here as raw bytes).
        RowCase{
            "LinkMapBitOrder",
            RecordBuilder().pins(40).byte(1 + 1, 0x01).byte(1 + 6 + 4, 0x80),
            "(40pin)",
            {"  A01-B09  A02-B40" + lonePins(3, 11), lonePins(12, 23), lonePins(24, 35), lonePins(36, 40) + "  AGD"}},
        // Group 4 (pin 5) and B05 lie beyond a 4-pin cable: carried, never read.
        RowCase{"GroupsAndBitsBeyondThePinCountIgnored",
                RecordBuilder().pins(4).straight().link(1, 5).link(5, 1).link(5, 5).toGroundB(5).groundsJoined(),
                "(04pin)",
                {"  A01-B01  A02-B02  A03-B03  A04-B04  AGD-BGD"}},
        RowCase{"OnePinAlone", RecordBuilder().pins(1), "(01pin)", {"  A01  AGD"}}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// States the lengths as plain numbers, so a wrong break shows as a short list instead of a
// difference inside long texts.
TEST(WiringColumns, AllJoined40HasTheColumnLengthsOfOneGroup)
{
    const ResultRow row = buildResultRow(allJoined40(), 0);
    std::vector<std::size_t> lengths;
    for (const std::string& text : row.wiringTexts)
        lengths.push_back(text.size());
    EXPECT_EQ(lengths, (std::vector<std::size_t>{61, 64, 64, 64, 64, 12}));
}

TEST(PinCount, EmptyAndDamagedGiveNoWiring)
{
    // Links that would give a full row if the pin count were read as pins.
    const ResultRecord wired = RecordBuilder().pins(8).straight().groundsJoined();
    // The id still follows the slot, 4 giving "005", and the wiring list has no texts at all, not
    // even the "AGD" that a cable without links gets.
    struct Case {
        std::uint8_t pinCount;
        const char* pinText;
    };
    for (const Case c : {Case{0, "(Empty)"}, Case{255, "(Error)"}}) {
        ResultRecord record = wired;
        record.pinCount = c.pinCount;
        const ResultRow row = buildResultRow(record, 4);
        EXPECT_EQ(row.idText, "005");
        EXPECT_EQ(row.pinText, c.pinText);
        // The cast makes a failure print the count as a number; a std::uint8_t would be streamed
        // as a character.
        EXPECT_TRUE(row.wiringTexts.empty()) << int(c.pinCount);
    }
}

TEST(PinCount, From41To254IsReadAs40)
{
    // The extra link from pin 40 to B01 marks the last pin, so the comparison also shows that pin
    // 40 is read in full.
    const ResultRecord forty = RecordBuilder().pins(40).straight().link(40, 1).groundsJoined();
    const ResultRow expected = buildResultRow(forty, 0);
    // 41 is the first count above the limit and 254 the last before 255, which marks a damaged
    // record.
    for (int pinCount : {41, 45, 100, 254}) {
        ResultRecord record = forty;
        record.pinCount = std::uint8_t(pinCount);
        const ResultRow row = buildResultRow(record, 0);
        EXPECT_EQ(row.pinText, "(40pin)") << pinCount;
        EXPECT_EQ(row.wiringTexts, expected.wiringTexts) << pinCount;
    }
    // Must be an ASSERT: the next line reads index 5, which would be out of bounds in a shorter
    // list.
    ASSERT_EQ(expected.wiringTexts.size(), 6u);
    EXPECT_EQ(expected.wiringTexts[5], "  A36-B36  A37-B37  A38-B38  A39-B39  A40-B01-B40  AGD-BGD");
}

TEST(IdText, IsTheSlotPlusOneInThreeDigits)
{
    // Slots 0, 9 and 99 give one, two and three digits, so both the padding and the step from slot
    // to number are covered.
    const ResultRecord record = RecordBuilder().pins(1).link(1, 1);
    EXPECT_EQ(buildResultRow(record, 0).idText, "001");
    EXPECT_EQ(buildResultRow(record, 9).idText, "010");
    EXPECT_EQ(buildResultRow(record, 99).idText, "100");
}

}   // namespace
}   // namespace zepa
