/*
 * Turns the outcome of one wiring check into a single report line: the test number, a verdict word
 * and, for a failure, either the two differing pin counts or the links that differ.
 */
#include "results/check_report_line.h"

namespace zepa {
namespace {

std::string twoDigits(int value)
{
    return {char('0' + value / 10 % 10), char('0' + value % 10)};
}

// Keeps the last three digits only: 7 gives "007", but 1000 would give "000".
std::string threeDigits(int value)
{
    return char('0' + value / 100 % 10) + twoDigits(value);
}

void appendLinks(std::string& line, const char* word, const LinkList& links)
{
    // An empty list adds not even its word, so a cable that only lacks links gets no "extra".
    if (links.empty())
        return;
    line += ' ';
    line += word;
    for (const WiringLink& link : links)
        line += ' ' + linkText(link);
}

}  // namespace

std::string checkReportLine(int testNumber, const WiringCheck& check)
{
    std::string line = threeDigits(testNumber);
    switch (check.verdict) {
    case CheckVerdict::Empty:
        return line + " EMPTY";
    case CheckVerdict::Damaged:
        return line + " ERROR";
    case CheckVerdict::Pass:
        return line + " PASS";
    case CheckVerdict::PinsDiffer:
        return line + " FAIL pins " + twoDigits(check.tested.pinCount) + ", reference " +
               twoDigits(check.expected.pinCount);
    case CheckVerdict::LinksDiffer:
        break;
    }
    line += " FAIL";
    appendLinks(line, "missing", check.missing);
    appendLinks(line, "extra", check.extra);
    return line;
}

}  // namespace zepa
