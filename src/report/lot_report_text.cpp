/*
 * Turns a LotReport into the strings shown on its pages, into a file name and into CSV text,
 * without changing the report. The page lines and the CSV share the same helpers, so a failed
 * test's findings read alike in both. The code relies on the report's order: tests run oldest
 * first, and the failed entries refer to tests by index in ascending order. Times are written as
 * local time.
 */
#include "report/lot_report_text.h"

#include "results/finding_kind_names.h"
#include "results/local_time.h"
#include "results/result_row.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>

namespace zepa {

namespace {

constexpr const char* kTimePattern = "%Y-%m-%d %H:%M";
constexpr const char* kCsvTimePattern = "%Y-%m-%dT%H:%M:%S";

// The distinct values `field` takes, in order of first appearance, joined by ", ".
template <typename Field>
std::string distinctJoined(const std::vector<StoredTest>& tests, Field field, const std::string& none)
{
    // A linear search keeps the order of first appearance, which a set would lose; it suits the
    // few distinct values a lot is expected to have.
    std::vector<std::string> seen;
    for (const StoredTest& test : tests) {
        // Empty values are replaced before the comparison, so several of them give a single `none`
        // entry: "A", "", "A", "" with "none" becomes "A, none".
        const std::string value = field(test).empty() ? none : field(test);
        if (std::find(seen.begin(), seen.end(), value) == seen.end())
            seen.push_back(value);
    }
    std::string joined;
    for (const std::string& value : seen)
        joined += (joined.empty() ? "" : ", ") + value;
    // Nothing is joined only when there are no tests, since an empty value has already become
    // `none`.
    return joined.empty() ? "-" : joined;
}

std::string testsOf(int n, const char* one, const char* many)
{
    // Only 1 takes the singular, so zero reads "0 retests".
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// The failed test's findings in words: the inspector's where it could check
// again, else the stored kinds.
std::vector<std::string> findingWords(const LotReport& report, const FailedTest& failed)
{
    if (!failed.inspection.findings.empty())
        return failed.inspection.findings;
    std::vector<std::string> words;
    // `failed.test` is an index into report.tests and is not checked here, so a FailedTest must be
    // used with the report it belongs to.
    const StoredTest& test = report.tests[failed.test];
    // An ERROR test is described by its verdict text alone; its stored finding counts are not
    // listed.
    if (test.verdict == TestVerdict::Error) {
        words.push_back(failed.inspection.verdictText);
        return words;
    }
    // Keyed by title, so stored kinds that share a title are added up, and the lines come out in
    // title order rather than stored order. Counts of 2 and 1 under one title give that title
    // followed by " (3)"; a total of 1 shows no number.
    std::map<std::string, int> kinds;
    for (const FindingCount& finding : test.findings)
        kinds[storedFindingKindTitle(finding.kind)] += finding.count;
    for (const auto& [kind, count] : kinds)
        words.push_back(kind + (count > 1 ? " (" + std::to_string(count) + ")" : ""));
    return words;
}

std::string pinsField(const ResultRecord& record)
{
    // Both special counts must be caught before the cap below, or they could be written as real
    // pin numbers; they leave the field empty.
    if (record.pinCount == kEmptyPinCount || record.pinCount == kDamagedPinCount)
        return {};
    // Larger counts are written as 40, so a stored 57 gives "40". The explicit int gives std::min
    // one type for both arguments.
    return std::to_string(std::min<int>(record.pinCount, 40));
}

}   // namespace

std::vector<std::string> lotReportHeaderLines(const LotReport& report)
{
    std::vector<std::string> lines;
    lines.push_back("Lot report: " + (report.lot.empty() ? std::string("(no lot)") : report.lot));
    lines.push_back("References: "
                    + distinctJoined(
                        report.tests, [](const StoredTest& t) { return t.upload.reference.name; }, "none"));
    // front() and back() need at least one test; they give the first and last times only because
    // the tests are ordered oldest first.
    if (report.tests.empty()) {
        lines.push_back("Tested: -");
    } else {
        lines.push_back("Tested: " + formatLocalTime(report.tests.front().upload.takenAt, kTimePattern) + " to "
                        + formatLocalTime(report.tests.back().upload.takenAt, kTimePattern));
    }
    lines.push_back("Operators: "
                    + distinctJoined(
                        report.tests, [](const StoredTest& t) { return t.upload.operatorName; }, "-")
                    + "    Stations: "
                    + distinctJoined(
                        report.tests, [](const StoredTest& t) { return t.upload.station; }, "-"));
    lines.push_back("ZEPA-k Series " + report.programVersion + ", report made "
                    + formatLocalTime(report.madeAt, kTimePattern));
    return lines;
}

std::vector<std::string> lotReportSummaryLines(const LotReport& report)
{
    const LotCounts& c = report.counts;
    std::vector<std::string> lines;
    lines.push_back("Tests: " + std::to_string(c.tests) + "    PASS: " + std::to_string(c.pass)
                    + "    FAIL: " + std::to_string(c.fail) + "    EMPTY: " + std::to_string(c.empty)
                    + "    ERROR: " + std::to_string(c.error));
    // Without serial numbers a retest cannot be told from a new cable, so the line says how cables
    // were counted instead of giving retests.
    if (c.serialsGiven) {
        lines.push_back("Cables: " + std::to_string(c.cables) + " by serial number ("
                        + testsOf(c.retests, "retest", "retests") + ")");
    } else {
        lines.push_back("Cables: " + std::to_string(c.cables)
                        + " (no serial numbers given: every test counts as a cable)");
    }
    // Closes the bracket that both yield lines open: 45 first-pass cables out of 50 end in "(45 of
    // 50 cables)".
    const std::string cables = " of " + std::to_string(c.cables) + (c.cables == 1 ? " cable)" : " cables)");
    lines.push_back("first-pass yield: " + percentText(c.firstPassCables, c.cables) + " ("
                    + std::to_string(c.firstPassCables) + cables);
    lines.push_back("final yield: " + percentText(c.finalPassCables, c.cables) + " ("
                    + std::to_string(c.finalPassCables) + cables);
    return lines;
}

std::string paretoTitle(const LotReport& report)
{
    if (report.pareto.empty())
        return "Faults by kind: none";
    return "Faults by kind, counted per cable, over " + testsOf(report.failedCables, "failed cable", "failed cables");
}

std::vector<ParetoRowText> paretoRows(const LotReport& report)
{
    std::vector<ParetoRowText> rows;
    // Shares are taken over the failed cables, not over the findings. A cable showing two kinds
    // counts in both rows, so the shares can add up to more than 100 percent.
    for (const FaultKindCount& entry : report.pareto)
        rows.push_back(
            {entry.kind, std::to_string(entry.cables), percentText(entry.cables, report.failedCables),
             entry.findings == entry.cables ? std::string() : testsOf(entry.findings, "finding", "findings")});
    return rows;
}

std::vector<std::string> failedTestLines(const LotReport& report, const FailedTest& failed)
{
    const StoredTest& test = report.tests[failed.test];
    std::vector<std::string> lines;
    lines.push_back("Upload " + std::to_string(test.uploadId) + ", test " + testNumberText(test.slot)
                    + (test.serial.empty() ? std::string() : ", serial " + test.serial) + ", "
                    + formatLocalTime(test.upload.takenAt, kTimePattern) + ", " + test.upload.operatorName + ", "
                    + test.upload.station + ": " + verdictName(test.verdict));
    // The indent sets the findings off from the test's own line; a test without any gives just
    // that first line.
    for (const std::string& words : findingWords(report, failed))
        lines.push_back("    " + words);
    return lines;
}

std::string pageFooter(int page, int pages)
{
    return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

std::string csvField(std::string_view text)
{
    // Text without a comma, quote or line break goes out unchanged. Otherwise it is wrapped and
    // its quotes doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The steps depend on their order: replace refused characters, cut, trim, fall back to a default
// name, then check for device names. Cutting can leave a space or dot at the end, so trimming
// follows it, and trimming can leave nothing, so the default comes after that.
std::string lotReportFileName(std::string_view lot, std::string_view extension)
{
    std::string name;
    for (const char c : lot) {
        // The cast keeps bytes of UTF-8 characters, negative where char is signed, from passing
        // for control characters.
        const bool refused = static_cast<unsigned char>(c) < 0x20 || c == 0x7f
                             || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        name += refused ? '_' : c;
    }
    // A long lot name is cut, never inside a UTF-8 character.
    constexpr std::size_t kLongest = 120;
    if (name.size() > kLongest) {
        std::size_t cut = kLongest;
        // Steps back while the first byte to be dropped is a continuation byte. With a two-byte
        // character at 119 and 120, the cut moves from 120 to 119 and the whole character goes.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    const std::size_t first = name.find_first_not_of(". ");
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(". ") - first + 1);
    if (name.empty())
        name = "lot-report";
    std::string upper;
    // Windows reserves device names whatever their case and even with an extension, so only the
    // part before the first dot is compared: "con.7" is caught and becomes "lot con.7".
    for (const char c : name.substr(0, name.find('.')))
        upper += char(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    const bool device = std::find(std::begin(kDevices), std::end(kDevices), upper) != std::end(kDevices)
                        || (upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0)
                            && upper[3] >= '1' && upper[3] <= '9');
    if (device)
        name = "lot " + name;
    return name + std::string(extension);
}

std::string lotReportCsv(const LotReport& report)
{
    std::string csv = std::string(kLotCsvHeader) + "\r\n";
    csv.reserve(report.tests.size() * 96);
    // Walks report.failed in step with the tests, avoiding a search per row. This needs the
    // entries in ascending order of test index; one out of order would stop the walk, and later
    // rows would lose their findings.
    std::size_t nextFailed = 0;
    // An upload's tests share its time; converting it once spares the time zone look-ups.
    std::int64_t timeShown = -1;
    std::string timeText;
    for (std::size_t i = 0; i < report.tests.size(); ++i) {
        const StoredTest& test = report.tests[i];
        if (test.upload.takenAt != timeShown) {
            timeShown = test.upload.takenAt;
            timeText = formatLocalTime(test.upload.takenAt, kCsvTimePattern);
        }
        std::string findings;
        if (nextFailed < report.failed.size() && report.failed[nextFailed].test == i) {
            // Joined by "; " rather than a comma, so the separator itself does not force the field
            // to be quoted.
            for (const std::string& words : findingWords(report, report.failed[nextFailed]))
                findings += (findings.empty() ? "" : "; ") + words;
            ++nextFailed;
        }
        // The order must match the columns of kLotCsvHeader. Free text goes through csvField; the
        // slot is the stored number, not the testNumberText form used on the pages.
        const std::string fields[] = {csvField(report.lot),
                                      std::to_string(test.uploadId),
                                      std::to_string(test.slot),
                                      csvField(test.serial),
                                      timeText,
                                      csvField(test.upload.operatorName),
                                      csvField(test.upload.station),
                                      pinsField(resultRecordOf(test)),
                                      verdictName(test.verdict),
                                      csvField(findings)};
        for (std::size_t f = 0; f < std::size(fields); ++f)
            csv += (f ? "," : "") + fields[f];
        csv += "\r\n";
    }
    return csv;
}

}   // namespace zepa
