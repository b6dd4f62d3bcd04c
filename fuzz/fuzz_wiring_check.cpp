// Two arbitrary records from one input (the first 249 bytes are the test, the next
// 249 a golden test) through the comparison, its findings, the check line and the
// diagram layout, against every kind of reference.
#include "cli/check_report_line.h"
#include "inspect/wiring_diagram.h"
#include "results/wiring_findings.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using namespace zepa;

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void requireLinksInRange(const WiringMap& map)
{
    for (const WiringLink& link : map.links) {
        require((link.endA >= 1 && link.endA <= map.pinCount) || link.endA == kGroundLine);
        require((link.endB >= 1 && link.endB <= map.pinCount) || link.endB == kGroundLine);
    }
    require(std::adjacent_find(map.links.begin(), map.links.end(), [](WiringLink x, WiringLink y) { return !(x < y); })
            == map.links.end());
}

void checkAgainst(const ResultRecord& record, const WiringReference& reference)
{
    const WiringCheck check = checkWiring(record, reference);
    requireLinksInRange(check.tested);
    requireLinksInRange(check.expected);

    const bool comparable = check.verdict == CheckVerdict::Pass || check.verdict == CheckVerdict::LinksDiffer;
    require(check.passed() == (comparable && check.missing.empty() && check.extra.empty()));
    require(check.verdict != CheckVerdict::PinsDiffer || check.tested.pinCount != check.expected.pinCount);

    // Every difference is explained by exactly one finding, and only a failure has findings.
    const std::vector<WiringFinding> findings = findingsOf(check);
    require(findings.empty() == !check.failed());
    LinkList missing;
    LinkList extra;
    for (const WiringFinding& finding : findings) {
        require(!finding.text.empty());
        require(std::is_sorted(finding.missing.begin(), finding.missing.end()));
        require(std::is_sorted(finding.extra.begin(), finding.extra.end()));
        missing.insert(missing.end(), finding.missing.begin(), finding.missing.end());
        extra.insert(extra.end(), finding.extra.begin(), finding.extra.end());
    }
    std::sort(missing.begin(), missing.end());
    std::sort(extra.begin(), extra.end());
    require(missing == check.missing && extra == check.extra);

    const std::string line = checkReportLine(1, check);
    require(line.rfind("001 ", 0) == 0);
    require((line == "001 PASS") == check.passed());

    // Every link of the test and the reference together drawn once: a segment from
    // its end-A terminal (A01..Ann, AGD) to its end-B terminal (B01..Bnn, BGD), or
    // within a junction that joins each of its end-A lines to each of its end-B lines.
    const WiringDiagram diagram = layoutDiagram(check);
    const std::size_t links = comparable ? check.tested.links.size() + check.missing.size() : check.tested.links.size();
    std::size_t drawn = diagram.segments.size();
    for (const DiagramJunction& junction : diagram.junctions) {
        require(junction.linesA.size() >= 2 && junction.linesB.size() >= 2);
        drawn += junction.linkCount();
    }
    require(drawn == links);
    const int n = check.tested.pinCount;
    require(diagram.terminals.size() == std::size_t(n == 0 ? 0 : 2 * (n + 1)));
    auto row = [n](int line) { return std::size_t(line == kGroundLine ? n : line - 1); };
    for (const DiagramSegment& segment : diagram.segments) {
        require(segment.from == diagram.terminals[row(segment.link.endA)].at);
        require(segment.to == diagram.terminals[std::size_t(n + 1) + row(segment.link.endB)].at);
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ResultRecord tested{};
    ResultRecord golden{};
    std::memcpy(&tested, data, std::min(size, sizeof tested));
    if (size > sizeof tested)
        std::memcpy(&golden, data + sizeof tested, std::min(size - sizeof tested, sizeof golden));

    checkAgainst(tested, WiringReference::straight());
    checkAgainst(tested, WiringReference::straightWithGround());
    if (const std::optional<WiringReference> reference = WiringReference::ofTest(golden, "test 002"))
        checkAgainst(tested, *reference);
    if (const std::optional<WiringReference> itself = WiringReference::ofTest(tested, "test 001"))
        require(checkWiring(tested, *itself).passed());
    return 0;
}
