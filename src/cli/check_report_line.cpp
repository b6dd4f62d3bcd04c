/*
 * Builds the text line for one test from its number, its verdict and the reason for a failure:
 * either both pin counts or the lists of differing links.
 */
#include "cli/check_report_line.h"

#include "results/result_row.h"
#include "results/test_verdict.h"

namespace zepa {
namespace {

std::string twoDigits(int value)
{
    // Two digits at most: 7 gives "07" and 64 gives "64"; a hundreds digit would be dropped.
    return {char('0' + value / 10 % 10), char('0' + value % 10)};
}

void appendLinks(std::string& line, const char* word, const LinkList& links)
{
    // An empty list adds nothing, not even its word.
    if (links.empty())
        return;
    line += ' ';
    line += word;
    for (const WiringLink& link : links)
        line += ' ' + linkText(link);
}

}   // namespace

std::string checkReportLine(int testNumber, const WiringCheck& check)
{
    std::string line = testNumberText(testNumber) + ' ' + verdictName(testVerdictOf(check));
    // A failure says why: the pin counts, or the links that differ.
    if (check.verdict == CheckVerdict::PinsDiffer)
        return line + " pins " + twoDigits(check.tested.pinCount) + ", reference " + twoDigits(check.expected.pinCount);
    appendLinks(line, "missing", check.missing);
    appendLinks(line, "extra", check.extra);
    return line;
}

}   // namespace zepa
