// The differences in words: one finding per fault as a technician names it
// (a swap, a mirrored connector, a short across several lines), never one per
// link, and every missing or extra link explained by exactly one finding.

#include "results/wiring_findings.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace zepa {
namespace {

using test::RecordBuilder;
using Texts = std::vector<std::string>;

// In an unnamed namespace, so the same names in another test file do not clash at link time.
const WiringReference kStraight = WiringReference::straight();
const WiringReference kStraightGd = WiringReference::straightWithGround();

// A skipped pin has no link from end A and none to it at end B, which is what "not connected at
// either end" needs. Callers may then wire it elsewhere.
RecordBuilder straightExcept(int pins, std::initializer_list<int> skipped)
{
    RecordBuilder builder = RecordBuilder().pins(pins);
    for (int pin = 1; pin <= pins; ++pin) {
        if (std::find(skipped.begin(), skipped.end(), pin) == skipped.end())
            builder.link(pin, pin);
    }
    return builder;
}

// Each of `pins` reaches every end-B pin of the same numbers.
RecordBuilder& joinAll(RecordBuilder& builder, std::initializer_list<int> pins)
{
    // Every pin is also joined to itself, so n pins give n * n links: {2, 5, 7} gives nine. Links
    // go one way, which is why both orders of a pair are set.
    for (int a : pins) {
        for (int b : pins)
            builder.link(a, b);
    }
    return builder;
}

// The cable is straight first, so joining adds only the cross links: {3, 4} adds A03-B04 and
// A04-B03, and {3, 4, 9} adds six.
RecordBuilder shorted(int pins, std::initializer_list<int> joined)
{
    RecordBuilder builder = RecordBuilder().pins(pins).straight();
    // joinAll returns a reference to the local builder; returning by value copies it before the
    // local goes away.
    return joinAll(builder, joined);
}

RecordBuilder mirrored(int pins)
{
    RecordBuilder builder = RecordBuilder().pins(pins);
    // Pin a goes to pins + 1 - a: with 8 pins, 1 to 8 and 8 to 1. With 2 pins this is the same
    // wiring as a swap, and the table expects it to be called one.
    for (int a = 1; a <= pins; ++a)
        builder.link(a, pins + 1 - a);
    return builder;
}

// Pins 2, 5 and 7 spliced together at both ends, the others straight.
RecordBuilder splice257()
{
    // Five straight links and the nine of the splice make 14.
    RecordBuilder builder = straightExcept(8, {2, 5, 7});
    return joinAll(builder, {2, 5, 7});
}

// Pin 5's map byte for end-B pins 1..8: the splice sets B02, B05 and B07 (0x52).
constexpr int kPin5Map = 1 + 6 * 4;

WiringReference golden(const ResultRecord& record)
{
    // Needs a record with a usable pin count, because the optional is not checked. The name given
    // here is the one the verdict line quotes.
    return *WiringReference::ofTest(record, "test 001");
}

// One row: a record, its reference and the complete list of findings expected.
struct FindingsCase {
    const char* name;
    ResultRecord record;
    WiringReference reference;
    // In the order findingsOf returns them. Empty for a cable that matches, and also for an empty
    // slot, which has nothing to report.
    Texts texts;
};

// Failures name the row, not its bytes.
void PrintTo(const FindingsCase& c, std::ostream* os) { *os << c.name; }

class WiringFindings : public ::testing::TestWithParam<FindingsCase> {};

TEST_P(WiringFindings, NameEachFaultOnceAndExplainEveryLink)
{
    // Findings are made from the finished check alone, so the record is not read a second time
    // here.
    const WiringCheck check = checkWiring(GetParam().record, GetParam().reference);
    const std::vector<WiringFinding> findings = findingsOf(check);

    Texts texts;
    LinkList missing;
    LinkList extra;
    for (const WiringFinding& finding : findings) {
        texts.push_back(finding.text);
        // Gathered by appending, not into a set: a link claimed by two findings must show up
        // twice.
        missing.insert(missing.end(), finding.missing.begin(), finding.missing.end());
        extra.insert(extra.end(), finding.extra.begin(), finding.extra.end());
    }
    // Compares number, wording and order of the findings at once.
    EXPECT_EQ(texts, GetParam().texts);
    // Findings group links by fault, the check lists them sorted. Two swaps, 1 with 3 and 2 with
    // 6, can yield A01, A03, A02, A06, so both sides need one order before they are compared.
    std::sort(missing.begin(), missing.end());
    std::sort(extra.begin(), extra.end());
    // Equal lists mean that no link was left unexplained and none was explained twice. For a
    // damaged record or another pin count both sides are empty, though there is a finding.
    EXPECT_EQ(missing, check.missing);
    EXPECT_EQ(extra, check.extra);
}

// In pin 5's map byte 0x52 has bits 1, 4 and 6 set, for B02, B05 and B07; 0x42 drops bit 4, so B05
// is lost. SpliceGainsOneLink and PartialOpenInSplice use the same two records with the roles
// exchanged. A broader fault takes the place of its parts: the 24-pin mirror is twelve swapped
// pairs but one finding. A short needs only one direction, as link(5, 6) shows, because A05 still
// reaches its own B05.
INSTANTIATE_TEST_SUITE_P(
    Faults, WiringFindings,
    ::testing::Values(
        FindingsCase{"Identical", RecordBuilder().pins(8).straight().groundsJoined(), kStraightGd, {}},
        FindingsCase{"LineNotConnected", straightExcept(8, {5}), kStraight,
                     {"Open: line 05 is not connected at either end"}},
        FindingsCase{"OpenWhileOtherLinksStay", RecordBuilder().pins(3).straight().link(1, 2).link(2, 1),
                     golden(RecordBuilder().pins(3).straight().link(1, 2).link(2, 1).link(1, 3)),
                     {"Open: A01 does not reach B03"}},
        FindingsCase{"SpliceGainsOneLink", splice257(), golden(RecordBuilder(splice257()).byte(kPin5Map, 0x42)),
                     {"Unexpected connection: A05 reaches B05"}},
        FindingsCase{"PartialOpenInSplice", RecordBuilder(splice257()).byte(kPin5Map, 0x42), golden(splice257()),
                     {"Open: A05 does not reach B05"}},
        FindingsCase{"PinOpenToSeveral", RecordBuilder(splice257()).byte(kPin5Map, 0), golden(splice257()),
                     {"Open: A05 does not reach B02, B05 or B07"}},
        FindingsCase{"TwoLineShort", shorted(8, {3, 4}), kStraight, {"Short: lines 03 and 04 are connected together"}},
        FindingsCase{"ThreeLineShortIsOneFinding", shorted(12, {3, 4, 9}), kStraight,
                     {"Short: lines 03, 04 and 09 are connected together"}},
        FindingsCase{"TwoSeparateShorts", shorted(8, {1, 2}).link(5, 6), kStraight,
                     {"Short: lines 01 and 02 are connected together",
                      "Short: lines 05 and 06 are connected together"}},
        FindingsCase{"Miswire", straightExcept(8, {6}).link(6, 8), kStraight,
                     {"Miswire: A06 goes to B08 instead of B06"}},
        FindingsCase{"ListHidesB03", RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3).link(3, 3),
                     kStraight,
                     {"Short: lines 01 and 02 are connected together",
                      "Miswire: A02 goes to B01 and B03 instead of B02"}},
        FindingsCase{"Swap", straightExcept(8, {1, 2, 3, 6}).link(1, 3).link(2, 6).link(3, 1).link(6, 2).groundsJoined(),
                     kStraightGd,
                     {"Crossed: lines 01 and 03 are swapped (A01-B03, A03-B01)",
                      "Crossed: lines 02 and 06 are swapped (A02-B06, A06-B02)"}},
        FindingsCase{"Rotation", straightExcept(6, {3, 4, 5}).link(3, 4).link(4, 5).link(5, 3), kStraight,
                     {"Rotated: lines 03, 04 and 05 are rotated (A03-B04, A04-B05, A05-B03)"}},
        // A chain that does not close is two miswires and an open, not a rotation.
        FindingsCase{"OpenChain", straightExcept(6, {3, 4, 5}).link(3, 4).link(4, 5), kStraight,
                     {"Miswire: A03 goes to B04 instead of B03", "Miswire: A04 goes to B05 instead of B04",
                      "Open: A05 does not reach B05"}},
        FindingsCase{"Mirror", mirrored(24).groundsJoined(), kStraightGd,
                     {"Reversed: end B is wired in mirror order (A01-B24 ... A24-B01)"}},
        FindingsCase{"MirrorAndGroundsJoined", mirrored(8).groundsJoined(), kStraight,
                     {"Reversed: end B is wired in mirror order (A01-B08 ... A08-B01)",
                      "Unexpected connection: AGD reaches BGD"}},
        FindingsCase{"TwoPinsCrossedIsNoMirror", mirrored(2), kStraight,
                     {"Crossed: lines 01 and 02 are swapped (A01-B02, A02-B01)"}},
        FindingsCase{"GroundOpen", RecordBuilder().pins(4).straight(), kStraightGd,
                     {"Ground open: AGD does not reach BGD"}},
        FindingsCase{"GroundsJoinedAgainstStraight", RecordBuilder().pins(4).straight().groundsJoined(), kStraight,
                     {"Unexpected connection: AGD reaches BGD"}},
        FindingsCase{"ShortToGround", RecordBuilder().pins(4).straight().toGroundB(4).groundsJoined(), kStraightGd,
                     {"Short to ground: line 04 is connected to ground"}},
        FindingsCase{"ShortToUnjoinedGround", RecordBuilder().pins(4).straight().toGroundB(2).toGroundB(4),
                     kStraight, {"Short to ground: lines 02 and 04 are connected to ground"}},
        FindingsCase{"PinOnlyToGroundLine", straightExcept(4, {3}).toGroundB(3).groundsJoined(), kStraightGd,
                     {"Miswire: A03 goes to BGD instead of B03"}},
        FindingsCase{"GroundMiswired", RecordBuilder().pins(4).straight().groundALink(2), kStraightGd,
                     {"Ground miswired: AGD goes to B02 instead of BGD"}},
        FindingsCase{"GroundReachesPin", RecordBuilder().pins(4).straight().groundALink(2).groundsJoined(),
                     kStraightGd, {"Ground miswired: AGD reaches B02"}},
        FindingsCase{"UnexpectedConnectionOnUnusedPin", RecordBuilder().pins(4).straight(),
                     golden(straightExcept(4, {3})), {"Unexpected connection: A03 reaches B03"}},
        FindingsCase{"DifferentPinCount", RecordBuilder().pins(16).straight(),
                     golden(RecordBuilder().pins(24).straight()), {"Not compared: test has 16 lines, reference has 24"}},
        FindingsCase{"Damaged", RecordBuilder().pins(255), kStraight, {"Not checked: the record is damaged"}},
        FindingsCase{"EmptyHasNone", RecordBuilder().pins(0), kStraight, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The number in the line is that of findings, not of links: the first FAIL row has three extra
// links, A01-B02, A02-B01 and A05-B06, but two differences. With another pin count there is one
// finding, yet the line gives no number.
TEST(WiringFindings, VerdictLineCountsFindings)
{
    const struct {
        ResultRecord record;
        WiringReference reference;
        const char* text;
    } rows[] = {
        {RecordBuilder().pins(24).straight().groundsJoined(), kStraightGd,
         "PASS: matches reference \"Straight-through, 24 lines + ground\""},
        {shorted(8, {1, 2}).link(5, 6), kStraight, "FAIL: 2 differences from \"Straight-through, 8 lines\""},
        {straightExcept(8, {5}), kStraight, "FAIL: 1 difference from \"Straight-through, 8 lines\""},
        {RecordBuilder().pins(16).straight(), golden(RecordBuilder().pins(24).straight()),
         "FAIL: not compared with \"test 001\""},
        {RecordBuilder().pins(255), kStraight, "FAIL: damaged record, not checked"},
        {RecordBuilder().pins(0), kStraight, "No test stored"},
    };
    for (const auto& row : rows) {
        const WiringCheck check = checkWiring(row.record, row.reference);
        // The count is taken from the check, not from the raw record, because a built-in reference
        // writes it into its name.
        const int pins = check.tested.pinCount;
        // The caller supplies both the number of findings and the name; the check supplies the
        // verdict. One finding must read "1 difference", in the singular.
        EXPECT_EQ(verdictText(check, findingsOf(check).size(), row.reference.name(pins)), row.text);
    }
}

}  // namespace
}  // namespace zepa
