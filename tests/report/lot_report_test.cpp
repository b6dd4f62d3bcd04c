// The lot report's rules without Qt: counts and yields by serial, the faults by
// kind, the reference a stored name stands for, the CSV text and the pages.

#include "report/lot_report.h"
#include "report/lot_report_layout.h"
#include "report/lot_report_text.h"
#include "results/local_time.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zepa {
namespace {

using test::RecordBuilder;

// Builds stored tests by hand, hands them to makeLotReport, and compares the resulting LotReport
// and what is derived from it: summary lines, fault rows, failed-test lines, CSV and pages. testOf
// supplies the inputs, pairing a verdict and a list of finding kinds with a raw record that is
// either a good cable or one with a single open line. The verdict and kinds come from the caller
// and are not worked out from the record, so a case can state kinds that the record itself would
// not show. Where a test needs another record or reference, it overwrites that field after testOf
// and before makeLotReport.
ResultRecord goodCable()
{
    return RecordBuilder().pins(8).straight().sealed();
}
// Line 5 is open: it reaches nothing at either end.
ResultRecord openCable()
{
    RecordBuilder builder = RecordBuilder().pins(8);
    for (int pin = 1; pin <= 8; ++pin)
        if (pin != 5)
            builder.link(pin, pin);
    return builder.sealed();
}

// Copies the record as raw bytes, the form in which StoredTest holds it, so kRecordSize must
// exceed neither the buffer nor ResultRecord.
void setRecord(StoredTest& test, const ResultRecord& record)
{
    std::memcpy(test.record.data(), &record, kRecordSize);
}

// Each upload id is one minute later than the id before it, and slots of one upload share its
// time. Rows with rising ids are therefore also in time order, and two slots of one upload print
// the same time in the CSV.
StoredTest testOf(std::int64_t upload, int slot, std::string serial, TestVerdict verdict,
                  std::vector<FindingCount> findings = {})
{
    StoredTest test;
    test.uploadId = upload;
    test.slot = slot;
    test.serial = std::move(serial);
    test.upload.takenAt = 1797239382 + upload * 60;
    test.upload.operatorName = "olga";
    test.upload.station = "bench-1";
    test.upload.reference = ArchivedReference::straight();
    test.verdict = verdict;
    // Only a Fail gets the open cable. Empty, Error and None carry the good cable too, so a test
    // that needs a really empty record has to replace it with setRecord.
    setRecord(test, verdict == TestVerdict::Fail ? openCable() : goodCable());
    test.findings = std::move(findings);
    return test;
}

constexpr TestVerdict P = TestVerdict::Pass, F = TestVerdict::Fail, E = TestVerdict::Empty, X = TestVerdict::Error,
                      N = TestVerdict::None;

// The numbers are filled in by position, so their order matters. In every row cables plus retests
// equals the tests judged Pass, Fail or Error; Empty and None count in neither.
struct YieldCase {
    const char* name;
    std::vector<std::pair<std::string, TestVerdict>> tests;   // serial and verdict, oldest first
    int cables, retests, firstPass, finalPass;
    bool serialsGiven;
};

// With serials, the first judged test of a serial decides the first-pass yield and the last one
// the final yield. For S1 fail, fail, pass and S2 fail, that makes 2 cables and 2 retests, no
// first pass, and 1 final pass, from S1.
TEST(LotReportCounts, CablesAndYieldsFollowTheSerials)
{
    const YieldCase cases[] = {
        {"no serials: every judged test is a cable", {{"", P}, {"", F}, {"", P}, {"", E}}, 3, 0, 2, 2, false},
        {"a failed cable passing its retest", {{"S1", F}, {"S2", P}, {"S1", P}}, 2, 1, 1, 2, true},
        {"a retest that fails a passed cable", {{"S1", P}, {"S1", F}}, 1, 1, 1, 0, true},
        {"the last of three tests decides", {{"S1", F}, {"S1", F}, {"S1", P}, {"S2", F}}, 2, 2, 0, 1, true},
        {"tests without a serial beside serials", {{"S1", F}, {"", P}, {"S1", P}}, 2, 1, 1, 2, true},
        {"empty and unjudged tests are no cables", {{"S1", E}, {"S2", N}, {"S3", P}}, 1, 0, 1, 1, true},
        {"a damaged record does not pass", {{"S1", X}, {"S1", P}}, 1, 1, 0, 1, true},
    };
    for (const YieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StoredTest> tests;
        // The upload id comes from the size before the push, so the tests get ids 1, 2, 3 and so
        // on, and the order in the table is the order in time.
        for (const auto& [serial, verdict] : c.tests)
            tests.push_back(
                testOf(int(tests.size()) + 1, 1, serial, verdict,
                       verdict == F ? std::vector<FindingCount>{{"open", 1}} : std::vector<FindingCount>{}));
        const LotReport report = makeLotReport("WO-1", tests, "2.0", 0);
        EXPECT_EQ(report.counts.cables, c.cables);
        EXPECT_EQ(report.counts.retests, c.retests);
        EXPECT_EQ(report.counts.firstPassCables, c.firstPass);
        EXPECT_EQ(report.counts.finalPassCables, c.finalPass);
        EXPECT_EQ(report.counts.serialsGiven, c.serialsGiven);
        // Unlike the cable count, this one includes empty and unjudged tests.
        EXPECT_EQ(report.counts.tests, int(c.tests.size()));
    }
}

TEST(LotReportCounts, SummaryNamesBothYieldsAndTheMissingSerials)
{
    // S1 fails and then passes while S2 passes at once: 1 of 2 cables at first, 2 of 2 in the end.
    const LotReport retested = makeLotReport(
        "WO-1", {testOf(1, 1, "S1", F, {{"open", 1}}), testOf(2, 1, "S1", P), testOf(2, 2, "S2", P)}, "2.0", 0);
    EXPECT_EQ(lotReportSummaryLines(retested),
              (std::vector<std::string>{
                  "Tests: 3    PASS: 2    FAIL: 1    EMPTY: 0    ERROR: 0", "Cables: 2 by serial number (1 retest)",
                  "first-pass yield: 50.0 % (1 of 2 cables)", "final yield: 100.0 % (2 of 2 cables)"}));
    const LotReport plain =
        makeLotReport("WO-1", {testOf(1, 1, "", P), testOf(1, 2, "", P), testOf(1, 3, "", F)}, "2.0", 0);
    EXPECT_EQ(lotReportSummaryLines(plain)[1], "Cables: 3 (no serial numbers given: every test counts as a cable)");
    EXPECT_EQ(lotReportSummaryLines(plain)[2], "first-pass yield: 66.7 % (2 of 3 cables)");
    // An empty slot is a test but no cable, so the yield has a zero divisor and is printed as a
    // dash instead of a percentage.
    const LotReport nothing = makeLotReport("WO-1", {testOf(1, 1, "", E)}, "2.0", 0);
    EXPECT_EQ(lotReportSummaryLines(nothing)[3], "final yield: - (0 of 0 cables)");
}

// The findings column stays blank when the findings equal the cables, as with 3 shorts in 3
// cables, and is filled when one cable holds several.
struct ParetoCase {
    const char* name;
    std::vector<StoredTest> tests;
    std::string title;
    std::vector<std::vector<std::string>> rows;   // kind, cables, share, findings
};

// A cable counts once under each kind it shows, so the shares can pass 100 %: the second case
// gives 75 + 25 + 25 + 25 over 4 failed cables. Kinds with equal counts are expected in
// alphabetical order. In the third case not-connected and open merge into one row, and S1's two
// failed tests add up to 2 findings in 1 cable.
TEST(LotReportPareto, FaultsCountedPerFailedCableWithTheFindingsBeside)
{
    const ParetoCase cases[] = {
        {"one crossed cable with two swapped pairs counts once",
         {testOf(1, 1, "", F, {{"crossed", 2}}), testOf(1, 2, "", F, {{"open", 1}}),
          testOf(1, 3, "", F, {{"short", 1}})},
         "Faults by kind, counted per cable, over 3 failed cables",
         {{"Crossed", "1", "33.3 %", "2 findings"}, {"Open", "1", "33.3 %", ""}, {"Short", "1", "33.3 %", ""}}},
        {"kinds largest first; a damaged record is not checked",
         {testOf(1, 1, "", F, {{"open", 2}, {"short", 1}}), testOf(1, 2, "", F, {{"miswire", 1}, {"short", 1}}),
          testOf(1, 3, "", X), testOf(1, 4, "", F, {{"short", 1}}), testOf(1, 5, "", P)},
         "Faults by kind, counted per cable, over 4 failed cables",
         {{"Short", "3", "75.0 %", ""},
          {"Miswire", "1", "25.0 %", ""},
          {"Not checked", "1", "25.0 %", ""},
          {"Open", "1", "25.0 %", "2 findings"}}},
        {"a cable failing its retest is one cable; a line open at both ends is an open",
         {testOf(1, 1, "S1", F, {{"not-connected", 1}}), testOf(2, 1, "S1", F, {{"open", 1}}), testOf(2, 2, "S2", P)},
         "Faults by kind, counted per cable, over 1 failed cable",
         {{"Open", "1", "100.0 %", "2 findings"}}},
        {"no failed test", {testOf(1, 1, "", P)}, "Faults by kind: none", {}},
    };
    for (const ParetoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LotReport report = makeLotReport("WO-1", c.tests, "2.0", 0);
        EXPECT_EQ(paretoTitle(report), c.title);
        std::vector<std::vector<std::string>> rows;
        for (const ParetoRowText& row : paretoRows(report))
            rows.push_back({row.kind, row.count, row.share, row.findings});
        // Comparing whole lists also checks the order of the rows and that there are no extra
        // ones.
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(LotReportFailedTests, FindingsInWordsAgainstTheStoredReference)
{
    StoredTest failed = testOf(7, 3, "SN 9", F, {{"open", 1}});
    StoredTest unknown = testOf(8, 2, "", F, {{"not-connected", 1}, {"short", 2}});
    unknown.upload.reference = ArchivedReference::nameOnly("test 001 of the earlier results");
    const LotReport report = makeLotReport("WO-1", {failed, unknown}, "2.0", 0);
    ASSERT_EQ(report.failed.size(), 2u);
    const std::vector<std::string> lines = failedTestLines(report, report.failed[0]);
    ASSERT_EQ(lines.size(), 2u);
    // Only the start of the line is compared; what follows the serial is left open.
    EXPECT_NE(lines[0].find("Upload 7, test 003, serial SN 9, "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "    Open: line 05 is not connected at either end");
    EXPECT_FALSE(report.failed[0].inspection.diagram.segments.empty());
    // Without its reference at hand, the stored kinds stand in, named as the findings name them.
    EXPECT_EQ(failedTestLines(report, report.failed[1]),
              (std::vector<std::string>{failedTestLines(report, report.failed[1])[0], "    Open", "    Short (2)"}));
    EXPECT_EQ(report.failed[1].inspection.verdictText, "No reference chosen: the links as tested");
}

// A test reference is checked against again by its own record, wherever it
// came from, and named as the window named it when the upload was archived.
TEST(LotReportFailedTests, ATestReferenceFromElsewhereIsCheckedByItsRecordUnderItsName)
{
    for (const char* name : {"test 001", "test 001 of the earlier results", "/lots/good.tsi:1"}) {
        SCOPED_TRACE(name);
        // The stored kind alone would give just "Open". The line number in the expected text shows
        // that the record was compared again with the good cable.
        StoredTest failed = testOf(8, 2, "", F, {{"not-connected", 1}});
        failed.upload.reference = *ArchivedReference::ofTest(goodCable(), name);
        const LotReport report = makeLotReport("WO-1", {failed}, "2.0", 0);
        ASSERT_EQ(report.failed.size(), 1u);
        EXPECT_EQ(failedTestLines(report, report.failed[0])[1], "    Open: line 05 is not connected at either end");
        EXPECT_EQ(report.failed[0].inspection.verdictText, std::string("FAIL: 1 difference from \"") + name + '"');
        EXPECT_EQ(lotReportHeaderLines(report)[1], std::string("References: ") + name);
    }
}

TEST(LotReportCsv, HeaderQuotingAndOneLinePerTest)
{
    StoredTest quoted = testOf(1, 1, "SN,1 \"a\"", F, {{"open", 1}});
    quoted.upload.operatorName = "Olga\nNight";
    StoredTest empty = testOf(1, 2, "", E);
    // A zeroed record has no pins to report, so its pins column is blank, while the unjudged test
    // keeps its good cable and shows 8 pins with a blank verdict.
    setRecord(empty, ResultRecord{});
    StoredTest unjudged = testOf(2, 1, "", N);
    const std::string csv = lotReportCsv(makeLotReport("WO \"7\"", {quoted, empty, unjudged}, "2.0", 0));
    const std::string header = "lot,upload,slot,serial,time,operator,station,pins,verdict,findings\r\n";
    ASSERT_EQ(csv.substr(0, header.size()), header);
    // The expected times go through the same formatter as the report, so the test holds in any
    // time zone.
    const std::string time1 = formatLocalTime(quoted.upload.takenAt, "%Y-%m-%dT%H:%M:%S");
    const std::string time2 = formatLocalTime(unjudged.upload.takenAt, "%Y-%m-%dT%H:%M:%S");
    EXPECT_EQ(csv.substr(header.size()),
              "\"WO \"\"7\"\"\",1,1,\"SN,1 \"\"a\"\"\"," + time1
                  + ",\"Olga\nNight\",bench-1,8,FAIL,Open: line 05 is not connected at either end\r\n"
                  + "\"WO \"\"7\"\"\",1,2,," + time1 + ",olga,bench-1,,EMPTY,\r\n" + "\"WO \"\"7\"\"\",2,1,," + time2
                  + ",olga,bench-1,8,,\r\n");
}

// A comma alone is enough to quote a field; so is each of the others alone.
TEST(LotReportCsv, AFieldWithAnyOneOfCommaQuoteOrLineBreakIsQuoted)
{
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"bench,1", "\"bench,1\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"a\nb", "\"a\nb\""},
        {"a\rb", "\"a\rb\""},       {"bench 1; ok", "bench 1; ok"},       {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvField(c.text), c.field) << c.text;
    StoredTest test = testOf(1, 1, "SN,1", P);
    test.upload.station = "bench,1";
    test.upload.operatorName = "Olga, night";
    const std::string csv = lotReportCsv(makeLotReport("WO,7", {test}, "2.0", 0));
    // Skips the header by its first line end; the row after it must match to the last byte.
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), "\"WO,7\",1,1,\"SN,1\","
                                                    + formatLocalTime(test.upload.takenAt, "%Y-%m-%dT%H:%M:%S")
                                                    + ",\"Olga, night\",\"bench,1\",8,PASS,\r\n");
}

TEST(LotReportLayout, BlocksFillPagesAndNeverSplit)
{
    std::vector<StoredTest> tests;
    for (int i = 1; i <= 7; ++i)
        tests.push_back(testOf(i, 1, "", F, {{"open", 1}}));
    const LotReport report = makeLotReport("WO-1", tests, "2.0", 0);
    const LotPageMetrics metrics{1000, 10, 5, 100, 250};
    const std::vector<LotPage> pages = layOutLotReport(report, metrics);
    const double top = lotHeaderHeight(report, metrics);
    // One line and one gap at the foot of the page must stay free of blocks.
    const double bottom = metrics.pageHeight - metrics.lineHeight - metrics.gap;
    std::size_t failedSeen = 0;
    for (const LotPage& page : pages) {
        ASSERT_FALSE(page.blocks.empty());
        EXPECT_DOUBLE_EQ(page.blocks.front().top, top);
        for (const LotBlock& block : page.blocks) {
            EXPECT_LE(block.top + block.height, bottom);
            if (block.kind == LotBlockKind::FailedTest)
                EXPECT_EQ(block.index, failedSeen++);
        }
    }
    EXPECT_EQ(failedSeen, 7u);
    // Page 1: the counts, the faults and two failed tests; then three a page.
    ASSERT_EQ(pages.size(), 3u);
    // The nine blocks, two sections and seven failed tests, split as 4 + 3 + 2.
    EXPECT_EQ(pages[0].blocks.size(), 4u);
    EXPECT_EQ(pages[1].blocks.size(), 3u);
    EXPECT_EQ(pageFooter(2, 3), "Page 2 of 3");

    // A block taller than a page takes a page of its own rather than vanishing.
    const LotPageMetrics tiny{200, 10, 5, 100, 250};
    const std::vector<LotPage> crowded = layOutLotReport(report, tiny);
    // Only the number of blocks is checked here, since a block taller than the page cannot keep to
    // the bottom limit used above.
    std::size_t blocks = 0;
    for (const LotPage& page : crowded)
        blocks += page.blocks.size();
    EXPECT_EQ(blocks, 2u + 7u);
}

}   // namespace
}   // namespace zepa
