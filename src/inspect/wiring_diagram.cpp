#include "inspect/wiring_diagram.h"

#include <algorithm>

namespace zepa {
namespace {

constexpr double kColumnA = kLabelWidth;
constexpr double kColumnB = kLabelWidth + kLinkSpan;

// Pin rows start half a pitch down; the ground row sits a gap below the last pin.
double rowY(int line, int pinCount)
{
    const int row = line == kGroundLine ? pinCount : line - 1;
    return kRowPitch / 2 + row * kRowPitch + (line == kGroundLine ? kGroundGap : 0.0);
}

WiringDiagram frame(int pinCount)
{
    WiringDiagram diagram;
    if (pinCount == 0)
        return diagram;
    diagram.width = 2 * kLabelWidth + kLinkSpan;
    diagram.height = (pinCount + 1) * kRowPitch + kGroundGap;
    for (char end : {'A', 'B'}) {
        for (int line = 1; line <= pinCount + 1; ++line) {
            const int id = line > pinCount ? kGroundLine : line;
            diagram.terminals.push_back(
                {end, id, lineName(end, id), {end == 'A' ? kColumnA : kColumnB, rowY(id, pinCount)}});
        }
    }
    return diagram;
}

void addSegment(WiringDiagram& diagram, int pinCount, WiringLink link, LinkMark mark)
{
    diagram.segments.push_back(
        {link, mark, {kColumnA, rowY(link.endA, pinCount)}, {kColumnB, rowY(link.endB, pinCount)}});
}

}  // namespace

WiringDiagram layoutDiagram(const WiringMap& tested)
{
    WiringDiagram diagram = frame(tested.pinCount);
    for (const WiringLink& link : tested.links)
        addSegment(diagram, tested.pinCount, link, LinkMark::Plain);
    return diagram;
}

WiringDiagram layoutDiagram(const WiringCheck& check)
{
    if (check.verdict != CheckVerdict::Pass && check.verdict != CheckVerdict::LinksDiffer)
        return layoutDiagram(check.tested);

    const int n = check.tested.pinCount;
    WiringDiagram diagram = frame(n);
    // Both lists are ascending, so one merge gives every link once, in order.
    const LinkList& tested = check.tested.links;
    const LinkList& expected = check.expected.links;
    auto t = tested.begin();
    auto e = expected.begin();
    while (t != tested.end() || e != expected.end()) {
        if (e == expected.end() || (t != tested.end() && *t < *e)) {
            addSegment(diagram, n, *t++, LinkMark::Extra);
        } else if (t == tested.end() || *e < *t) {
            addSegment(diagram, n, *e++, LinkMark::Missing);
        } else {
            addSegment(diagram, n, *t, LinkMark::Matching);
            ++t;
            ++e;
        }
    }
    return diagram;
}

std::string markWord(LinkMark mark)
{
    switch (mark) {
    case LinkMark::Plain:
        return "";
    case LinkMark::Matching:
        return "matches";
    case LinkMark::Missing:
        return "missing";
    case LinkMark::Extra:
        return "extra";
    }
    return "";
}

std::vector<std::string> linksInWords(const WiringDiagram& diagram)
{
    std::vector<std::string> words;
    words.reserve(diagram.segments.size());
    for (const DiagramSegment& segment : diagram.segments) {
        std::string text = linkText(segment.link);
        if (segment.mark != LinkMark::Plain)
            text += ' ' + markWord(segment.mark);
        words.push_back(std::move(text));
    }
    return words;
}

}  // namespace zepa
