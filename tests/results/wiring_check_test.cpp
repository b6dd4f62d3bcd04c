// A record's true links and their comparison with a reference: the link maps read
// bit by bit (nothing hidden by the list's grouping), and PASS only for exactly
// the same links, ground lines included.

#include "results/wiring_check.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zepa {
namespace {

using test::allJoined40;
using test::RecordBuilder;

// "A01-B01 A02-B02": a link list as the tests write it.
std::string written(const LinkList& links)
{
    // Links are written in list order, without sorting, so comparing this text also checks the
    // order. An empty list gives "", which is how the tables below say "no links".
    std::string text;
    for (const WiringLink& link : links)
        text += (text.empty() ? "" : " ") + linkText(link);
    return text;
}

// The open pin is only skipped, so it can be wired elsewhere afterwards: straightWithout(4,
// 2).link(2, 4) is a cable whose pin 2 goes to B04 alone. A number outside 1..pins leaves the
// cable fully straight.
RecordBuilder straightWithout(int pins, int openPin)
{
    RecordBuilder builder = RecordBuilder().pins(pins);
    for (int pin = 1; pin <= pins; ++pin) {
        if (pin != openPin)
            builder.link(pin, pin);
    }
    return builder;
}

// Pin 1 reaches B01 and B02, pin 2 reaches B01 and B03, pin 3 reaches B03: the list
// groups pins 1 and 2 and never names B03 for pin 2.
RecordBuilder listHidesB03()
{
    // A link runs one way, from end A to end B: link(1, 2) is A01-B02 and does not bring A02-B01
    // with it. These calls therefore make exactly five links.
    return RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3).link(3, 3);
}

// One row of the link table. The name becomes part of the test's name, so it must be unique in the
// table and hold only letters, digits and underscores.
struct LinksCase {
    const char* name;
    ResultRecord record;
    // The count after interpretation, not the one stored: 45 is read as 40, and 255 gives 0.
    int pinCount;
    // In map order: by end-A pin, then by end-B pin, with the ground line after every pin on
    // either end.
    const char* links;
};

// Failures name the row, not its bytes.
void PrintTo(const LinksCase& c, std::ostream* os)
{
    *os << c.name;
}

class WiringLinks : public ::testing::TestWithParam<LinksCase> {};

// The map is read without a reference, so a failure here lies in decoding the record and not in
// comparing it.
TEST_P(WiringLinks, ReadsEveryInterpretedBitAndGroundByte)
{
    const WiringMap map = wiringMapOf(GetParam().record);
    EXPECT_EQ(map.pinCount, GetParam().pinCount);
    EXPECT_EQ(written(map.links), GetParam().links);
}

// Group g starts at byte 1 + 6 * g: five map bytes, then the ground byte. In
// GroundByteOtherThanOneIsNoLink the two offsets are 6, the ground byte of pin 1, and 246, that of
// the ground line; 2 and 0xFF there must add no link. OnePinIgnoresHigherBitsAndGroups sets
// A01-B02 and A02-B01 as well, and both must vanish because the record has one pin.
INSTANTIATE_TEST_SUITE_P(
    Records, WiringLinks,
    ::testing::Values(
        LinksCase{"Straight3", RecordBuilder().pins(3).straight(), 3, "A01-B01 A02-B02 A03-B03"},
        LinksCase{"GroundsJoined", RecordBuilder().pins(2).straight().groundsJoined(), 2, "A01-B01 A02-B02 AGD-BGD"},
        LinksCase{"PinToEndBGround", RecordBuilder().pins(2).straight().toGroundB(2), 2, "A01-B01 A02-B02 A02-BGD"},
        LinksCase{"EndAGroundToPin", RecordBuilder().pins(2).link(2, 2).groundALink(1), 2, "A02-B02 AGD-B01"},
        LinksCase{"ListHidesB03", listHidesB03(), 3, "A01-B01 A01-B02 A02-B01 A02-B03 A03-B03"},
        LinksCase{"OpenPinHasNoLinks", straightWithout(4, 3), 4, "A01-B01 A02-B02 A04-B04"},
        // Bits above n and groups n..39 mean nothing; group 40 is the ground line whatever n is.
        LinksCase{"OnePinIgnoresHigherBitsAndGroups",
                  RecordBuilder().pins(1).link(1, 1).link(1, 2).link(2, 1).groundALink(1), 1, "A01-B01 AGD-B01"},
        LinksCase{"GroundByteOtherThanOneIsNoLink",
                  RecordBuilder().pins(1).straight().byte(1 + 6 * 0 + 5, 2).byte(1 + 6 * 40 + 5, 0xFF), 1, "A01-B01"},
        LinksCase{"FortyPinsReachPin40", RecordBuilder().pins(40).link(40, 40).groundALink(40).toGroundB(40), 40,
                  "A40-B40 A40-BGD AGD-B40"},
        LinksCase{"FortyFiveReadAsForty", RecordBuilder().pins(45).link(40, 40).link(1, 40), 40, "A01-B40 A40-B40"},
        LinksCase{"EmptyHasNone", RecordBuilder().pins(0).straight().groundsJoined(), 0, ""},
        LinksCase{"DamagedHasNone", RecordBuilder().pins(255).straight().groundsJoined(), 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test beside the parameterized suite: the rows above run as Records/WiringLinks, this one
// as WiringLinks, so the two do not mix.
TEST(WiringLinks, AllJoinedFortyHasEveryPair)
{
    const WiringMap map = wiringMapOf(allJoined40());
    // 40 pins and the ground line on each end give 41 * 41 = 1681 links. This must stop the test
    // on failure, since front() and back() of an empty list are undefined.
    ASSERT_EQ(map.links.size(), 41u * 41u);
    EXPECT_EQ(map.links.front(), (WiringLink{1, 1}));
    EXPECT_EQ(map.links.back(), (WiringLink{kGroundLine, kGroundLine}));
    // Sorting puts kGroundLine behind pin 40, as the last link above also requires.
    EXPECT_TRUE(std::is_sorted(map.links.begin(), map.links.end()));
}

// One row of the comparison table. Both link texts stay empty when links were not compared: an
// empty slot, a damaged record or another pin count.
struct CheckCase {
    const char* name;
    ResultRecord record;
    WiringReference reference;
    CheckVerdict verdict;
    // Links the reference has and the record lacks.
    const char* missing;
    // Links the record has and the reference lacks.
    const char* extra;
};

// Failures name the row, not its bytes.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

WiringReference testReference(const ResultRecord& record)
{
    // The optional is dereferenced unchecked, so the record must be one that ofTest accepts: a pin
    // count of 0 or 255 gives no reference.
    return *WiringReference::ofTest(record, "test 001");
}

class WiringComparison : public ::testing::TestWithParam<CheckCase> {};

TEST_P(WiringComparison, NamesMissingAndExtraLinks)
{
    const CheckCase& c = GetParam();
    // Verdict and both lists come from one call and are checked separately, so a failing row shows
    // all that is wrong with it.
    const WiringCheck check = checkWiring(c.record, c.reference);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(written(check.missing), c.missing);
    EXPECT_EQ(written(check.extra), c.extra);
}

// Holds no pin count of its own but takes that of the tested record, so one constant serves rows
// from 1 to 40 pins.
const WiringReference kStraight = WiringReference::straight();
const WiringReference kStraightGd = WiringReference::straightWithGround();

// ListHidesB03 against straight: of its five links A01-B01 and A03-B03 agree, A02-B02 is missing
// and the other three are extra. GoldenWithExtraLinkFailsStraightCable turns record and reference
// round, so the same links change lists.
INSTANTIATE_TEST_SUITE_P(
    Cables, WiringComparison,
    ::testing::Values(
        CheckCase{"StraightPasses", RecordBuilder().pins(3).straight(), kStraight, CheckVerdict::Pass, "", ""},
        CheckCase{"StraightGroundPasses", RecordBuilder().pins(3).straight().groundsJoined(), kStraightGd,
                  CheckVerdict::Pass, "", ""},
        CheckCase{"JoinedGroundsAreExtraForStraight", RecordBuilder().pins(3).straight().groundsJoined(), kStraight,
                  CheckVerdict::LinksDiffer, "", "AGD-BGD"},
        CheckCase{"UnjoinedGroundsAreMissingForStraightGd", RecordBuilder().pins(3).straight(), kStraightGd,
                  CheckVerdict::LinksDiffer, "AGD-BGD", ""},
        CheckCase{"Crossed", RecordBuilder().pins(3).link(1, 2).link(2, 1).link(3, 3), kStraight,
                  CheckVerdict::LinksDiffer, "A01-B01 A02-B02", "A01-B02 A02-B01"},
        CheckCase{"OpenPin", straightWithout(4, 3), kStraight, CheckVerdict::LinksDiffer, "A03-B03", ""},
        CheckCase{"Short", RecordBuilder().pins(4).straight().link(2, 3).link(3, 2), kStraight,
                  CheckVerdict::LinksDiffer, "", "A02-B03 A03-B02"},
        CheckCase{"Miswire", straightWithout(4, 2).link(2, 4), kStraight, CheckVerdict::LinksDiffer, "A02-B02",
                  "A02-B04"},
        CheckCase{"PinToGroundLine", straightWithout(4, 3).toGroundB(3).groundsJoined(), kStraightGd,
                  CheckVerdict::LinksDiffer, "A03-B03", "A03-BGD"},
        CheckCase{"ListHidesB03", listHidesB03(), kStraight, CheckVerdict::LinksDiffer, "A02-B02",
                  "A01-B02 A02-B01 A02-B03"},
        CheckCase{"OnePin", RecordBuilder().pins(1).straight(), kStraight, CheckVerdict::Pass, "", ""},
        CheckCase{"FortyPins", RecordBuilder().pins(40).straight(), kStraight, CheckVerdict::Pass, "", ""},
        CheckCase{"FortyFiveChecksAsForty", RecordBuilder().pins(45).straight(), kStraight, CheckVerdict::Pass, "", ""},
        CheckCase{"Empty", RecordBuilder().pins(0), kStraight, CheckVerdict::Empty, "", ""},
        CheckCase{"Damaged", RecordBuilder().pins(255).straight(), kStraight, CheckVerdict::Damaged, "", ""},
        CheckCase{"SameTestPasses", listHidesB03(), testReference(listHidesB03()), CheckVerdict::Pass, "", ""},
        CheckCase{"GoldenWithExtraLinkFailsStraightCable", RecordBuilder().pins(3).straight(),
                  testReference(listHidesB03()), CheckVerdict::LinksDiffer, "A01-B02 A02-B01 A02-B03", "A02-B02"},
        // A different pin count fails on that alone, even where the links would agree.
        CheckCase{"OtherPinCountFailsAlone", RecordBuilder().pins(4).link(1, 1).link(2, 2).link(3, 3),
                  testReference(RecordBuilder().pins(3).straight()), CheckVerdict::PinsDiffer, "", ""},
        CheckCase{"FortyFiveMatchesFortyPinReference", RecordBuilder().pins(45).straight(),
                  testReference(RecordBuilder().pins(40).straight()), CheckVerdict::Pass, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WiringReference, EmptyOrDamagedTestCannotBeAReference)
{
    EXPECT_FALSE(WiringReference::ofTest(RecordBuilder().pins(0), "test 001"));
    EXPECT_FALSE(WiringReference::ofTest(RecordBuilder().pins(255).straight(), "test 001"));
    // One pin without links is still a valid reference: the pin count decides, not the links.
    EXPECT_TRUE(WiringReference::ofTest(RecordBuilder().pins(1), "test 001"));
}

TEST(WiringReference, BuiltInTakesTheTestsPinCountAndNamesIt)
{
    const WiringCheck check = checkWiring(RecordBuilder().pins(24).straight().groundsJoined(), kStraightGd);
    // 24 straight links and AGD-BGD make the 25 expected ones.
    EXPECT_EQ(check.expected.pinCount, 24);
    EXPECT_EQ(check.expected.links.size(), 25u);
    EXPECT_EQ(kStraightGd.name(24), "Straight-through, 24 lines + ground");
    EXPECT_EQ(kStraight.name(1), "Straight-through, 1 line");
    // A reference made from a test keeps its given name whatever count is passed; only the
    // built-in ones write the count, with "line" in the singular for 1.
    EXPECT_EQ(testReference(RecordBuilder().pins(3)).name(24), "test 001");
}

TEST(WiringCheck, FailedCountsDamagedAndDifferencesButNotEmpty)
{
    const struct {
        ResultRecord record;
        bool failed;
    } rows[] = {
        {RecordBuilder().pins(0), false},
        {RecordBuilder().pins(255), true},
        {RecordBuilder().pins(2).straight(), false},
        {RecordBuilder().pins(2).link(1, 2), true},
    };
    // The count labels a failing row; the two rows with 2 pins share a label and differ only in
    // the expected value.
    for (const auto& row : rows)
        EXPECT_EQ(checkWiring(row.record, kStraight).failed(), row.failed) << int(row.record.pinCount);
}

}   // namespace
}   // namespace zepa
