// What the inspector shows for a test, before any widget: every true link named
// (also those the list's grouping hides), the verdict and the differences in
// the findings' words, a sentence instead of a picture for empty and damaged
// slots, and the reference choices offered for a test.

#include "inspect/reference_options.h"
#include "inspect/test_inspection.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zepa {
namespace {

using test::RecordBuilder;
using Lines = std::vector<std::string>;

// Pin 1 reaches B01 and B02, pin 2 reaches B01 and B03, pin 3 reaches B03: the
// list reads "  A01-A02-B01-B02  A03-B03  AGD" and never names B03 for pin 2.
ResultRecord groupingCase()
{
    // Each link() call takes the end-A pin first and the end-B pin second, so link(2, 3) is the
    // wire later named A02-B03. The builder converts to a ResultRecord on return.
    return RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3).link(3, 3);
}

TEST(TestInspectionTest, NamesEveryLinkTheListGroupingHides)
{
    // A default ReferenceChoice means no reference, so the verdict stays NotChecked and the links
    // are bare names with no "matches", "extra" or "missing" after them.
    const TestInspection shown = inspectTest(7, groupingCase(), ReferenceChoice());
    // The heading pads the test number to three digits and the pin count to two: 7 becomes 007 and
    // 3 becomes 03.
    EXPECT_EQ(shown.heading, "Test 007  (03pin)");
    EXPECT_EQ(shown.verdict, InspectionVerdict::NotChecked);
    EXPECT_TRUE(shown.findings.empty());
    EXPECT_EQ(shown.links, (Lines{"A01-B01", "A01-B02", "A02-B01", "A02-B03", "A03-B03"}));
}

TEST(TestInspectionTest, AgainstAReferenceMarksEachLinkAndSaysFail)
{
    const TestInspection shown = inspectTest(1, groupingCase(), ReferenceChoice::straight());
    // The list is the union of wired and expected links, ordered by end A and then end B.
    // Straight-through over 3 pins expects A01-B01, A02-B02 and A03-B03. The first and last are
    // wired, so they match; A02-B02 is not, so it is listed as missing in its sorted place; the
    // other three wired links are extra.
    EXPECT_EQ(shown.links, (Lines{"A01-B01 matches", "A01-B02 extra", "A02-B01 extra", "A02-B02 missing",
                                  "A02-B03 extra", "A03-B03 matches"}));
    EXPECT_EQ(shown.verdict, InspectionVerdict::Fail);
    // rfind with position 0 can only match at the start, so a result of 0 means the text begins
    // with "FAIL: ".
    EXPECT_EQ(shown.verdictText.rfind("FAIL: ", 0), 0u) << shown.verdictText;
    EXPECT_NE(shown.verdictText.find("\"Straight-through, 3 lines\""), std::string::npos) << shown.verdictText;
    ASSERT_FALSE(shown.findings.empty());
    // The missing link counts too: six entries need six segments, although only five links are
    // wired.
    EXPECT_EQ(shown.diagram.segments.size(), shown.links.size());
}

TEST(TestInspectionTest, PassAgainstATestReference)
{
    const ResultRecord golden = RecordBuilder().pins(4).straight().groundsJoined();
    // The same record serves as test and reference, so there is nothing to differ. ofTest's result
    // has to be dereferenced to get the choice.
    const TestInspection shown = inspectTest(2, golden, *ReferenceChoice::ofTest(1, golden));
    EXPECT_EQ(shown.verdict, InspectionVerdict::Pass);
    EXPECT_EQ(shown.verdictText, "PASS: matches reference \"test 001\"");
    EXPECT_TRUE(shown.findings.empty());
    // The joined grounds are listed after the pin links, so this entry is the last one.
    EXPECT_EQ(shown.links.back(), "AGD-BGD matches");
}

// The name becomes part of the generated test's name, so it must be unique in the suite and hold
// only letters, digits and underscores.
struct UndrawnCase {
    const char* name;
    ResultRecord record;
    const char* heading;
    const char* verdictText;
    const char* noWiringText;
};

class UndrawnTests : public ::testing::TestWithParam<UndrawnCase> {};

// Neither passed nor failed, with or without a reference, as in the list's marks.
TEST_P(UndrawnTests, ShowASentenceInsteadOfAPicture)
{
    const UndrawnCase& c = GetParam();
    for (const ReferenceChoice& choice : {ReferenceChoice(), ReferenceChoice::straightWithGround()}) {
        const TestInspection shown = inspectTest(3, c.record, choice);
        EXPECT_EQ(shown.heading, c.heading);
        EXPECT_EQ(shown.verdict, InspectionVerdict::NotChecked);
        EXPECT_EQ(shown.verdictText, c.verdictText);
        EXPECT_EQ(shown.noWiringText, c.noWiringText);
        EXPECT_TRUE(shown.diagram.terminals.empty());
        EXPECT_TRUE(shown.links.empty());
        EXPECT_TRUE(shown.findings.empty());
    }
}

// The expected texts contain "003" because the test body inspects slot 3; change both together. A
// pin count of 0 gives the empty slot and 255 the damaged one, which stays undrawn even though
// straight() was called on it.
INSTANTIATE_TEST_SUITE_P(
    Slots, UndrawnTests,
    ::testing::Values(UndrawnCase{"empty", RecordBuilder().pins(0), "Test 003  (Empty)", "No test stored",
                                  "Test 003 is empty: no cable was tested in this slot."},
                      UndrawnCase{"damaged", RecordBuilder().pins(255).straight(), "Test 003  (Error)",
                                  "Not checked: the record is damaged",
                                  "Test 003 is damaged: its record failed its checksum, so its wiring is not known."}),
    [](const auto& info) { return std::string(info.param.name); });

// texts and enabled run in parallel: entry i of each describes the same row of the menu.
struct OptionsCase {
    const char* name;
    int testNumber;
    ResultRecord record;
    ReferenceChoice current;
    Lines texts;
    std::vector<bool> enabled;
};

// Serves both as the inspected record and, in two cases, as the reference's record.
const ResultRecord kTested = RecordBuilder().pins(4).straight();

class ReferenceOptionsTable : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ReferenceOptionsTable, OfferTheSameChoicesWhereverTheyAreShown)
{
    const OptionsCase& c = GetParam();
    Lines texts;
    std::vector<bool> enabled;
    for (const ReferenceOption& option : referenceOptions(c.testNumber, c.record, c.current)) {
        texts.push_back(option.text);
        enabled.push_back(option.enabled);
    }
    // Comparing whole vectors checks the order and number of rows too, so an additional or moved
    // option fails.
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(enabled, c.enabled);
}

const char* const kStraight = "Check against straight-through";
const char* const kStraightGround = "Check against straight-through with ground";
const char* const kNone = "No reference";

// The "Use test" row stays but is disabled for an empty or damaged record, and is absent for test
// number 0. The "Keep test" row appears only when the current reference is a different test: test
// 5 against test 1 gives five rows, test 1 against itself gives four.
INSTANTIATE_TEST_SUITE_P(
    Menus, ReferenceOptionsTable,
    ::testing::Values(
        OptionsCase{"tested",
                    5,
                    kTested,
                    ReferenceChoice(),
                    {"Use test 005 as reference", kStraight, kStraightGround, kNone},
                    {true, true, true, true}},
        OptionsCase{"empty",
                    5,
                    RecordBuilder().pins(0),
                    ReferenceChoice(),
                    {"Use test 005 as reference", kStraight, kStraightGround, kNone},
                    {false, true, true, true}},
        OptionsCase{"damaged",
                    5,
                    RecordBuilder().pins(255),
                    ReferenceChoice::straight(),
                    {"Use test 005 as reference", kStraight, kStraightGround, kNone},
                    {false, true, true, true}},
        OptionsCase{"another_test_is_the_reference",
                    5,
                    kTested,
                    *ReferenceChoice::ofTest(1, kTested),
                    {"Use test 005 as reference", "Keep test 001 as reference", kStraight, kStraightGround, kNone},
                    {true, true, true, true, true}},
        OptionsCase{"this_test_is_the_reference",
                    1,
                    kTested,
                    *ReferenceChoice::ofTest(1, kTested),
                    {"Use test 001 as reference", kStraight, kStraightGround, kNone},
                    {true, true, true, true}},
        OptionsCase{
            "below_the_rows", 0, kTested, ReferenceChoice(), {kStraight, kStraightGround, kNone}, {true, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

}   // namespace
}   // namespace zepa
