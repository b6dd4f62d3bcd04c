// The differences the inspector lists, in words: one finding per fault as a
// technician names it (a swap, a mirrored connector, a short across several
// lines), never one per link; the verdict line above them; and, read back from
// those words alone, every link the test lacks or has too many named by some
// finding (a table of faults, the fuzzer's seed corpus and generated cables).

#include "inspect/test_inspection.h"
#include "results/finding_kind_names.h"
#include "results/wiring_check.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zepa {
namespace {

using test::RecordBuilder;
using Texts = std::vector<std::string>;

const WiringReference kStraight = WiringReference::straight();
const WiringReference kStraightGd = WiringReference::straightWithGround();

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
    for (int a : pins) {
        for (int b : pins)
            builder.link(a, b);
    }
    return builder;
}

RecordBuilder shorted(int pins, std::initializer_list<int> joined)
{
    RecordBuilder builder = RecordBuilder().pins(pins).straight();
    return joinAll(builder, joined);
}

RecordBuilder mirrored(int pins)
{
    RecordBuilder builder = RecordBuilder().pins(pins);
    for (int a = 1; a <= pins; ++a)
        builder.link(a, pins + 1 - a);
    return builder;
}

// Pins 2, 5 and 7 spliced together at both ends, the others straight.
RecordBuilder splice257()
{
    RecordBuilder builder = straightExcept(8, {2, 5, 7});
    return joinAll(builder, {2, 5, 7});
}

// Pin 5's map byte for end-B pins 1..8: the splice sets B02, B05 and B07 (0x52).
constexpr int kPin5Map = 1 + 6 * 4;

// "01, 02, ... and NN" and "B01, B02, ... and BNN", as the findings list them.
std::string lineList(int pins, const char* prefix = "")
{
    std::string text;
    for (int line = 1; line <= pins; ++line)
        text += (line == 1 ? "" : line == pins ? " and " : ", ") + std::string(prefix) + lineName('A', line).substr(1);
    return text;
}

std::string bList(int pins)
{
    return lineList(pins, "B");
}

WiringReference golden(const ResultRecord& record)
{
    return *WiringReference::ofTest(record, "test 001");
}

struct FindingsCase {
    const char* name;
    ResultRecord record;
    WiringReference reference;
    Texts texts;
};

// Failures name the row, not its bytes.
void PrintTo(const FindingsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The links a finding's words name, read as a technician reads them:
//   "A05 reaches B05 and B06, A07 reaches B05", "A06 goes to B08 instead of B06",
//   "A05 does not reach B02 or B05": each end-A line with the end-B lines after it;
//   "lines 03 and 04 are connected together" (also "swapped", "rotated", "not
//   connected at either end"): every end-A line named with every end-B line named;
//   "... connected to ground", "... together and to ground": each line named with
//   the other end's ground line;
//   "Reversed: end B is wired in mirror order": every link to an end-B pin.
std::set<WiringLink> linksNamedBy(const std::string& text, int pins)
{
    static const std::regex terminal(R"(\b([AB])(\d\d|GD)\b)");
    static const std::regex lineList(R"(\blines? ((?:\d\d|GD)(?:(?:, | and )(?:\d\d|GD))*))");
    static const std::regex number(R"(\d\d|GD)");
    auto lineOf = [](const std::string& digits) { return digits == "GD" ? kGroundLine : std::stoi(digits); };
    auto has = [&](const char* words) { return text.find(words) != std::string::npos; };

    std::set<WiringLink> named;
    if (text.rfind("Reversed: ", 0) == 0) {
        for (int a = 1; a <= kGroundLine; ++a) {
            for (int b = 1; b <= pins; ++b)
                named.insert({a, b});
        }
        return named;
    }
    if (has(" reaches ") || has(" does not reach ") || has(" goes to ")) {
        int subject = 0;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), terminal); m != std::sregex_iterator(); ++m) {
            if ((*m)[1] == "A")
                subject = lineOf((*m)[2]);
            else if (subject != 0)
                named.insert({subject, lineOf((*m)[2])});
        }
        return named;
    }
    std::set<int> endA;
    std::set<int> endB;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), lineList); m != std::sregex_iterator(); ++m) {
        const std::string list = (*m)[1];
        for (auto n = std::sregex_iterator(list.begin(), list.end(), number); n != std::sregex_iterator(); ++n) {
            endA.insert(lineOf(n->str()));
            endB.insert(lineOf(n->str()));
        }
    }
    for (auto m = std::sregex_iterator(text.begin(), text.end(), terminal); m != std::sregex_iterator(); ++m)
        ((*m)[1] == "A" ? endA : endB).insert(lineOf((*m)[2]));
    if (has("connected together") || has(" swapped") || has(" rotated") || has("not connected at either end")) {
        for (int a : endA) {
            for (int b : endB)
                named.insert({a, b});
        }
    }
    if (has("to ground")) {
        for (int a : endA)
            named.insert({a, kGroundLine});
        for (int b : endB)
            named.insert({kGroundLine, b});
    }
    return named;
}

// Every link the check finds missing or extra is named by one of the findings shown.
void expectEveryDifferenceNamed(const ResultRecord& record, const WiringReference& reference)
{
    const WiringCheck check = checkWiring(record, reference);
    const TestInspection shown = inspectTest(1, record, std::optional<WiringReference>(reference));
    // The lot report and the archive name a kind by the title its findings begin with.
    for (const WiringFinding& finding : findingsOf(check))
        EXPECT_EQ(finding.text.rfind(findingKindTitle(finding.kind) + std::string(": "), 0), 0u) << finding.text;
    std::set<WiringLink> named;
    for (const std::string& finding : shown.findings) {
        const std::set<WiringLink> links = linksNamedBy(finding, check.tested.pinCount);
        named.insert(links.begin(), links.end());
    }
    LinkList differences = check.missing;
    differences.insert(differences.end(), check.extra.begin(), check.extra.end());
    std::string unnamed;
    for (const WiringLink& link : differences) {
        if (!named.count(link) && unnamed.size() < 80)
            unnamed += ' ' + linkText(link);
    }
    std::string findings;
    for (const std::string& finding : shown.findings)
        findings += "\n  " + finding;
    EXPECT_TRUE(unnamed.empty()) << "not named:" << unnamed << "\nfindings:" << findings;
}

class WiringFindings : public ::testing::TestWithParam<FindingsCase> {};

TEST_P(WiringFindings, NameEachFaultOnceAndEveryDifferingLink)
{
    const TestInspection shown =
        inspectTest(1, GetParam().record, std::optional<WiringReference>(GetParam().reference));
    EXPECT_EQ(shown.findings, GetParam().texts);
    expectEveryDifferenceNamed(GetParam().record, GetParam().reference);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WiringFindings,
    ::testing::Values(
        FindingsCase{"Identical", RecordBuilder().pins(8).straight().groundsJoined(), kStraightGd, {}},
        FindingsCase{
            "LineNotConnected", straightExcept(8, {5}), kStraight, {"Open: line 05 is not connected at either end"}},
        FindingsCase{"OpenWhileOtherLinksStay",
                     RecordBuilder().pins(3).straight().link(1, 2).link(2, 1),
                     golden(RecordBuilder().pins(3).straight().link(1, 2).link(2, 1).link(1, 3)),
                     {"Open: A01 does not reach B03"}},
        FindingsCase{"SpliceGainsOneLink",
                     splice257(),
                     golden(RecordBuilder(splice257()).byte(kPin5Map, 0x42)),
                     {"Unexpected connection: A05 reaches B05"}},
        FindingsCase{"PartialOpenInSplice",
                     RecordBuilder(splice257()).byte(kPin5Map, 0x42),
                     golden(splice257()),
                     {"Open: A05 does not reach B05"}},
        FindingsCase{"PinOpenToSeveral",
                     RecordBuilder(splice257()).byte(kPin5Map, 0),
                     golden(splice257()),
                     {"Open: A05 does not reach B02, B05 or B07"}},
        FindingsCase{"TwoLineShort", shorted(8, {3, 4}), kStraight, {"Short: lines 03 and 04 are connected together"}},
        FindingsCase{"ThreeLineShortIsOneFinding",
                     shorted(12, {3, 4, 9}),
                     kStraight,
                     {"Short: lines 03, 04 and 09 are connected together"}},
        FindingsCase{
            "TwoSeparateShorts",
            shorted(8, {1, 2}).link(5, 6),
            kStraight,
            {"Short: lines 01 and 02 are connected together", "Short: lines 05 and 06 are connected together"}},
        FindingsCase{
            "Miswire", straightExcept(8, {6}).link(6, 8), kStraight, {"Miswire: A06 goes to B08 instead of B06"}},
        FindingsCase{
            "ListHidesB03",
            RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3).link(3, 3),
            kStraight,
            {"Short: lines 01 and 02 are connected together", "Miswire: A02 goes to B01 and B03 instead of B02"}},
        FindingsCase{"Swap",
                     straightExcept(8, {1, 2, 3, 6}).link(1, 3).link(2, 6).link(3, 1).link(6, 2).groundsJoined(),
                     kStraightGd,
                     {"Crossed: lines 01 and 03 are swapped (A01-B03, A03-B01)",
                      "Crossed: lines 02 and 06 are swapped (A02-B06, A06-B02)"}},
        FindingsCase{"Rotation",
                     straightExcept(6, {3, 4, 5}).link(3, 4).link(4, 5).link(5, 3),
                     kStraight,
                     {"Rotated: lines 03, 04 and 05 are rotated (A03-B04, A04-B05, A05-B03)"}},
        // A chain that does not close is two miswires and an open, not a rotation.
        FindingsCase{"OpenChain",
                     straightExcept(6, {3, 4, 5}).link(3, 4).link(4, 5),
                     kStraight,
                     {"Miswire: A03 goes to B04 instead of B03", "Miswire: A04 goes to B05 instead of B04",
                      "Open: A05 does not reach B05"}},
        FindingsCase{"Mirror",
                     mirrored(24).groundsJoined(),
                     kStraightGd,
                     {"Reversed: end B is wired in mirror order (A01-B24 ... A24-B01)"}},
        FindingsCase{"MirrorAndGroundsJoined",
                     mirrored(8).groundsJoined(),
                     kStraight,
                     {"Reversed: end B is wired in mirror order (A01-B08 ... A08-B01)",
                      "Unexpected connection: AGD reaches BGD"}},
        FindingsCase{"TwoPinsCrossedIsNoMirror",
                     mirrored(2),
                     kStraight,
                     {"Crossed: lines 01 and 02 are swapped (A01-B02, A02-B01)"}},
        FindingsCase{
            "GroundOpen", RecordBuilder().pins(4).straight(), kStraightGd, {"Ground open: AGD does not reach BGD"}},
        FindingsCase{"GroundsJoinedAgainstStraight",
                     RecordBuilder().pins(4).straight().groundsJoined(),
                     kStraight,
                     {"Unexpected connection: AGD reaches BGD"}},
        FindingsCase{"ShortToGround",
                     RecordBuilder().pins(4).straight().toGroundB(4).groundsJoined(),
                     kStraightGd,
                     {"Short to ground: line 04 is connected to ground"}},
        FindingsCase{"ShortToUnjoinedGround",
                     RecordBuilder().pins(4).straight().toGroundB(2).toGroundB(4),
                     kStraight,
                     {"Short to ground: lines 02 and 04 are connected to ground"}},
        FindingsCase{"PinOnlyToGroundLine",
                     straightExcept(4, {3}).toGroundB(3).groundsJoined(),
                     kStraightGd,
                     {"Miswire: A03 goes to BGD instead of B03"}},
        FindingsCase{"GroundMiswired",
                     RecordBuilder().pins(4).straight().groundALink(2),
                     kStraightGd,
                     {"Ground miswired: AGD goes to B02 instead of BGD"}},
        FindingsCase{"GroundReachesPin",
                     RecordBuilder().pins(4).straight().groundALink(2).groundsJoined(),
                     kStraightGd,
                     {"Ground miswired: AGD reaches B02"}},
        FindingsCase{"UnexpectedConnectionOnUnusedPin",
                     RecordBuilder().pins(4).straight(),
                     golden(straightExcept(4, {3})),
                     {"Unexpected connection: A03 reaches B03"}},
        FindingsCase{"AllFortyLinesJoined",
                     test::allJoined40(),
                     kStraight,
                     {"Short: lines " + lineList(40) + " are connected together and to ground",
                      "Ground miswired: AGD reaches " + bList(40), "Unexpected connection: AGD reaches BGD"}},
        FindingsCase{"GroundsJoinedThroughAPin",
                     RecordBuilder().pins(40).straight().toGroundB(20).groundALink(20).groundsJoined(),
                     kStraight,
                     {"Short to ground: line 20 is connected to ground", "Ground miswired: AGD reaches B20",
                      "Unexpected connection: AGD reaches BGD"}},
        FindingsCase{"DifferentPinCount",
                     RecordBuilder().pins(16).straight(),
                     golden(RecordBuilder().pins(24).straight()),
                     {"Not compared: test has 16 lines, reference has 24"}},
        // The verdict line says why (below); there is nothing to list.
        FindingsCase{"Damaged", RecordBuilder().pins(255), kStraight, {}},
        FindingsCase{"EmptyHasNone", RecordBuilder().pins(0), kStraight, {}}),
    [](const auto& info) { return std::string(info.param.name); });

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
        {RecordBuilder().pins(255), kStraight, "Not checked: the record is damaged"},
        {RecordBuilder().pins(0), kStraight, "No test stored"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(inspectTest(1, row.record, std::optional<WiringReference>(row.reference)).verdictText, row.text);
}

// The fuzzer's seeds: a test record, then a golden one, 249 bytes each.
TEST(WiringFindingsWords, NameEveryDifferenceOfTheFuzzerSeeds)
{
    const std::filesystem::path corpus = std::filesystem::path(ZEPA_SOURCE_DIR) / "fuzz" / "corpus" / "wiring_check";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ResultRecord tested{};
        ResultRecord goldenRecord{};
        std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof tested), bytesOf(tested).begin());
        if (bytes.size() > sizeof tested)
            std::copy_n(bytes.begin() + sizeof tested, std::min(bytes.size() - sizeof tested, sizeof goldenRecord),
                        bytesOf(goldenRecord).begin());
        SCOPED_TRACE(entry.path().filename().string());
        expectEveryDifferenceNamed(tested, kStraight);
        expectEveryDifferenceNamed(tested, kStraightGd);
        if (const std::optional<WiringReference> reference = WiringReference::ofTest(goldenRecord, "test 002"))
            expectEveryDifferenceNamed(tested, *reference);
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}

// A few faults at random on cables of 3, 8 and 40 lines: opens, stray links,
// lines joined at both ends, links to and from ground; checked against
// straight-through with and without ground and against the cable before its faults.
TEST(WiringFindingsWords, NameEveryDifferenceOfGeneratedCables)
{
    std::mt19937 random(20261215);
    for (int round = 0; round < 600; ++round) {
        const int pins = std::array{3, 8, 40}[std::size_t(round % 3)];
        auto pick = [&](int last) { return std::uniform_int_distribution<int>(1, last)(random); };
        RecordBuilder before = RecordBuilder().pins(pins).straight();
        if (pick(2) == 1)
            before.groundsJoined();
        if (pick(4) == 1)
            joinAll(before, {pick(pins), pick(pins), pick(pins)});
        RecordBuilder after = before;
        std::string faults;
        for (int fault = pick(4); fault > 0; --fault) {
            const int a = pick(pins);
            const int b = pick(pins);
            switch (pick(6)) {
            case 1:
                after.byte(1 + (a - 1) * 6 + (b - 1) / 8, 0);   // an open: a's map byte for b cleared
                faults += " open" + std::to_string(a);
                break;
            case 2:
                after.link(a, b);
                faults += " link" + std::to_string(a) + '-' + std::to_string(b);
                break;
            case 3:
                joinAll(after, {a, b, pick(pins)});
                faults += " join" + std::to_string(a) + '-' + std::to_string(b);
                break;
            case 4:
                after.toGroundB(a);
                faults += " toGround" + std::to_string(a);
                break;
            case 5:
                after.groundALink(b);
                faults += " fromGround" + std::to_string(b);
                break;
            default:
                after.groundsJoined();
                faults += " grounds";
                break;
            }
        }
        SCOPED_TRACE(std::to_string(pins) + " pins:" + faults);
        expectEveryDifferenceNamed(after, kStraight);
        expectEveryDifferenceNamed(after, kStraightGd);
        expectEveryDifferenceNamed(after, golden(before));
        if (::testing::Test::HasFailure())
            return;
    }
}

}   // namespace
}   // namespace zepa
