#pragma once
// The lot report's words: the header repeated on every page, the counts with
// the yields, the fault table, each failed test's lines, the page footer, and
// the whole report as CSV (UTF-8, RFC 4180: CRLF line ends, a field quoted
// when it holds a comma, a quote or a line break, its quotes doubled).

#include "report/lot_report.h"

#include <string>
#include <string_view>
#include <vector>

namespace zepa {

inline constexpr const char* kLotCsvHeader = "lot,upload,slot,serial,time,operator,station,pins,verdict,findings";

// Lot, references, date range, operators, stations, program version and when the report was made.
std::vector<std::string> lotReportHeaderLines(const LotReport& report);

// Tests by verdict, cables, and the "first-pass yield" and "final yield" lines.
std::vector<std::string> lotReportSummaryLines(const LotReport& report);

// The fault table's title, then one row per kind: its name, the failed cables
// showing it, their share of the failed cables, and the findings of the kind
// where they are more than the cables ("5 findings"; else empty).
struct ParetoRowText {
    std::string kind, count, share, findings;
};
std::string paretoTitle(const LotReport& report);
std::vector<ParetoRowText> paretoRows(const LotReport& report);

// A failed test's first line (upload, slot, serial, time, operator, station,
// verdict), then its findings, one a line.
std::vector<std::string> failedTestLines(const LotReport& report, const FailedTest& failed);

// "Page 3 of 12"
std::string pageFooter(int page, int pages);

// One CSV field, quoted when it must be.
std::string csvField(std::string_view text);

// A file name for the lot's report with `extension` (".pdf"): the lot's name
// with what no file system takes ("/\\:*?\"<>|", control characters, dots and
// spaces at the ends, a device name such as "CON") made safe; "lot-report"
// without a lot.
std::string lotReportFileName(std::string_view lot, std::string_view extension);

// The header line and one line per test, oldest first.
std::string lotReportCsv(const LotReport& report);

}   // namespace zepa
