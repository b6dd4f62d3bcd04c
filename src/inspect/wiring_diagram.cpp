/*
 * Turns a wiring map or a check result into a WiringDiagram: coordinates for terminals, segments
 * and junctions, with a mark on each link. Both layoutDiagram overloads follow the same path:
 * frame places the terminals, addLinks groups links into nets and lays them out as junctions or
 * segments, and finish moves crowded junctions apart and sorts them. Pin count and line numbers
 * alone decide the rows, through rowY. The text functions read a finished diagram, and
 * linksInWords needs its segments and junctions both in link order. An empty terminal list stands
 * for a picture with no wiring.
 */
#include "inspect/wiring_diagram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace zepa {
namespace {

constexpr double kJunctionLaneStep = 28.0;   // sideways shift of a junction whose dot would meet another's

// The columns stand at x = 40 and x = 360, with 40 units of label room outside each.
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
    // With 8 pins this gives 9 * 20 + 20 = 200, half a pitch below the ground row at 190.
    diagram.height = (pinCount + 1) * kRowPitch + kGroundGap;
    for (char end : {'A', 'B'}) {
        // The extra pass past the last pin adds the ground line. terminalAt relies on this order:
        // all of end A, ground last, then the same for end B.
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

// The nets of `links`: terminals joined by them. End-A line l is terminal l,
// end-B line l is terminal kGroundLine + l.
class Nets {
public:
    // A union-find: every terminal starts as its own root, then each link hangs the root of its
    // end-A line under the root of its end-B line. Roots can change until the last link is in, so
    // ask for nets only after construction.
    explicit Nets(const LinkList& links)
    {
        std::iota(parent_.begin(), parent_.end(), 0);
        for (const WiringLink& link : links)
            parent_[std::size_t(find(link.endA))] = find(kGroundLine + link.endB);
    }
    int find(int t)
    {
        // Each step points a terminal at its grandparent, which shortens later walks. A root is
        // its own parent and ends the loop.
        while (parent_[std::size_t(t)] != t)
            t = parent_[std::size_t(t)] = parent_[std::size_t(parent_[std::size_t(t)])];
        return t;
    }
    // A link joins its two ends, so asking either end gives the same net.
    int netOf(WiringLink link) { return find(link.endA); }

private:
    // The highest index is end B's ground, kGroundLine + kGroundLine, hence the extra element.
    std::array<int, 2 * kGroundLine + 1> parent_{};
};

struct MarkedLink {
    WiringLink link;
    LinkMark mark;
};

// Lays out `links` (ascending, all of one kind of drawing: the test's, or the
// reference's missing ones): each net in which every end-A member reaches every
// end-B member, two or more at each end, as a junction; every other link as a segment.
void addLinks(WiringDiagram& diagram, int pinCount, const std::vector<MarkedLink>& links)
{
    LinkList plain;
    for (const MarkedLink& m : links)
        plain.push_back(m.link);
    Nets nets(plain);

    struct Members {
        std::vector<int> a, b;
        std::size_t links = 0;
        bool extra = false;
        bool allMatching = true;
    };
    // Indexed by the net's root terminal; entries for terminals that are not roots stay empty.
    std::array<Members, 2 * kGroundLine + 1> byNet{};
    for (const MarkedLink& m : links) {
        Members& net = byNet[std::size_t(nets.netOf(m.link))];
        // A line can appear in several links but counts once as a member. Links 3-3, 3-4, 4-3 and
        // 4-4 give a = {3, 4}, b = {3, 4} and links = 4.
        if (std::find(net.a.begin(), net.a.end(), m.link.endA) == net.a.end())
            net.a.push_back(m.link.endA);
        if (std::find(net.b.begin(), net.b.end(), m.link.endB) == net.b.end())
            net.b.push_back(m.link.endB);
        ++net.links;
        net.extra = net.extra || m.mark == LinkMark::Extra;
        net.allMatching = net.allMatching && m.mark == LinkMark::Matching;
    }
    auto joins = [](const Members& net) {
        // Every pair is linked when the link count equals the product of the member counts, which
        // holds only if no link is listed twice. Four links over 2 by 2 members make a junction;
        // three leave three segments, so the picture does not show a pair that is not linked.
        return net.a.size() >= 2 && net.b.size() >= 2 && net.links == net.a.size() * net.b.size();
    };

    std::array<bool, 2 * kGroundLine + 1> placed{};
    for (const MarkedLink& m : links) {
        const int root = nets.netOf(m.link);
        Members& net = byNet[std::size_t(root)];
        if (!joins(net)) {
            addSegment(diagram, pinCount, m.link, m.mark);
            continue;
        }
        // The net's first link places the whole junction; its other links are already covered by
        // it.
        if (placed[std::size_t(root)])
            continue;
        placed[std::size_t(root)] = true;
        DiagramJunction junction;
        junction.linesA = net.a;
        junction.linesB = net.b;
        std::sort(junction.linesA.begin(), junction.linesA.end());
        std::sort(junction.linesB.begin(), junction.linesB.end());
        // Missing links come in a call of their own, so one link's mark speaks for the net.
        // Otherwise a single extra link marks the whole junction Extra, even beside three matching
        // ones.
        junction.mark = m.mark == LinkMark::Missing ? LinkMark::Missing
                        : net.extra                 ? LinkMark::Extra
                        : net.allMatching           ? LinkMark::Matching
                                                    : LinkMark::Plain;
        // Ground sorts last, so each end's first and last members are its highest and lowest rows.
        junction.top = std::min(rowY(junction.linesA.front(), pinCount), rowY(junction.linesB.front(), pinCount));
        junction.bottom = std::max(rowY(junction.linesA.back(), pinCount), rowY(junction.linesB.back(), pinCount));
        // Members 3 and 4 at both ends have rows at y = 50 and 70, so the bar is centred at (200,
        // 60).
        junction.at = {(kColumnA + kColumnB) / 2, (junction.top + junction.bottom) / 2};
        diagram.junctions.push_back(std::move(junction));
    }
}

// Bars that would overlap or nearly touch move sideways, alternately right and
// left of the middle, so each junction keeps a bar of its own.
void separateJunctions(WiringDiagram& diagram)
{
    const double middle = (kColumnA + kColumnB) / 2;
    // Each bar is tested only against the ones before it, whose places are already final.
    for (std::size_t i = 0; i < diagram.junctions.size(); ++i) {
        DiagramJunction& junction = diagram.junctions[i];
        DiagramPoint& at = junction.at;
        for (int lane = 0;; ++lane) {
            // Lanes 0, 1, 2, 3 give shifts of 0, +28, -28, +56.
            const double shift = kJunctionLaneStep * ((lane + 1) / 2) * (lane % 2 == 1 ? 1 : -1);
            at.x = middle + shift;
            // Two bars clash when they are less than 14 apart sideways and their heights come
            // within 30 units. Bars from 50 to 70 and from 90 to 110 clash, because 90 is less
            // than 70 + 30.
            const bool clear = std::none_of(diagram.junctions.begin(), diagram.junctions.begin() + std::ptrdiff_t(i),
                                            [&](const DiagramJunction& other) {
                                                return std::abs(other.at.x - at.x) < kJunctionLaneStep / 2
                                                       && other.top < junction.bottom + 1.5 * kRowPitch
                                                       && junction.top < other.bottom + 1.5 * kRowPitch;
                                            });
            // The limit is 160 - 28 = 132, so the search ends at lane 9, shift +140, at the
            // latest, and the bar keeps that place, 20 units short of end B's column.
            if (clear || std::abs(shift) > kLinkSpan / 2 - kJunctionLaneStep)
                break;
        }
    }
}

// Runs once all junctions are in. Separating comes before sorting, so the test's own junctions,
// added first, get the middle ahead of the missing ones.
void finish(WiringDiagram& diagram)
{
    separateJunctions(diagram);
    std::stable_sort(diagram.junctions.begin(), diagram.junctions.end(),
                     [](const DiagramJunction& x, const DiagramJunction& y) { return x.firstLink() < y.firstLink(); });
}

}   // namespace

DiagramPoint WiringDiagram::terminalAt(char end, int line) const
{
    const std::size_t pins = terminals.size() / 2 - 1;
    const std::size_t row = line == kGroundLine ? pins : std::size_t(line - 1);
    return terminals[(end == 'A' ? 0 : pins + 1) + row].at;
}

WiringDiagram layoutDiagram(const WiringMap& tested)
{
    WiringDiagram diagram = frame(tested.pinCount);
    std::vector<MarkedLink> links;
    for (const WiringLink& link : tested.links)
        links.push_back({link, LinkMark::Plain});
    // Segments come out in the order of tested.links; finish sorts only the junctions.
    addLinks(diagram, tested.pinCount, links);
    finish(diagram);
    return diagram;
}

WiringDiagram layoutDiagram(const WiringCheck& check)
{
    if (check.verdict != CheckVerdict::Pass && check.verdict != CheckVerdict::LinksDiffer)
        return layoutDiagram(check.tested);

    const int n = check.tested.pinCount;
    WiringDiagram diagram = frame(n);
    // The test's links, each matching or extra, then the reference's links it lacks.
    std::vector<MarkedLink> tested;
    for (const WiringLink& link : check.tested.links)
        tested.push_back({link, containsLink(check.extra, link) ? LinkMark::Extra : LinkMark::Matching});
    std::vector<MarkedLink> missing;
    for (const WiringLink& link : check.missing)
        missing.push_back({link, LinkMark::Missing});
    // Two calls keep the nets apart: a missing link joined to the test's nets could turn a
    // complete net into an incomplete one and break up its junction.
    addLinks(diagram, n, tested);
    addLinks(diagram, n, missing);
    // Segments in link order, as the list beside the picture reads them.
    std::stable_sort(diagram.segments.begin(), diagram.segments.end(),
                     [](const DiagramSegment& x, const DiagramSegment& y) { return x.link < y.link; });
    finish(diagram);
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

WiringDiagram widenedDiagram(WiringDiagram diagram, double span)
{
    if (diagram.terminals.empty() || span <= kLinkSpan)
        return diagram;
    // For a span of 640 the stretch is 2: end B moves from x = 360 to 680 and the width from 400
    // to 720, so the label room stays 40. Heights do not change.
    const double stretch = span / kLinkSpan;
    auto widen = [&](DiagramPoint& p) { p.x = kColumnA + (p.x - kColumnA) * stretch; };
    for (DiagramTerminal& terminal : diagram.terminals)
        widen(terminal.at);
    for (DiagramSegment& segment : diagram.segments) {
        widen(segment.from);
        widen(segment.to);
    }
    for (DiagramJunction& junction : diagram.junctions)
        widen(junction.at);
    diagram.width += span - kLinkSpan;
    return diagram;
}

std::string junctionName(const DiagramJunction& junction)
{
    std::string name;
    for (int line : junction.linesA)
        name += (name.empty() ? "" : "-") + lineName('A', line);
    for (int line : junction.linesB)
        name += '-' + lineName('B', line);
    return name;
}

namespace {

// "A01-A40, AGD": runs of two or more consecutive lines as a range.
void appendRuns(std::string& text, char end, const std::vector<int>& lines)
{
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t last = i;
        // Ground is kept out of runs, since its number could directly follow the last pin's.
        while (last + 1 < lines.size() && lines[last + 1] != kGroundLine && lines[last + 1] == lines[last] + 1)
            ++last;
        text += (text.empty() ? "" : ", ") + lineName(end, lines[i]);
        if (last > i + 1)
            text += '-' + lineName(end, lines[last]);
        else if (last == i + 1)
            text += ", " + lineName(end, lines[last]);
        i = last + 1;
    }
}

}   // namespace

std::string junctionShortName(const DiagramJunction& junction)
{
    std::string text;
    appendRuns(text, 'A', junction.linesA);
    appendRuns(text, 'B', junction.linesB);
    return text;
}

std::vector<std::string> linksInWords(const WiringDiagram& diagram)
{
    std::vector<std::string> words;
    words.reserve(diagram.segments.size() + diagram.junctions.size());
    auto junction = diagram.junctions.begin();
    // Merges two sorted lists: before each segment it writes the junctions whose first link is
    // smaller, and a null link writes all that remain. The iterator lives outside the lambda, so
    // each call goes on where the last one stopped.
    auto addJunctionsBefore = [&](const WiringLink* link) {
        for (; junction != diagram.junctions.end() && (!link || junction->firstLink() < *link); ++junction) {
            std::string text = junctionName(*junction) + " joined";
            if (junction->mark != LinkMark::Plain)
                text += ", " + markWord(junction->mark);
            words.push_back(std::move(text));
        }
    };
    for (const DiagramSegment& segment : diagram.segments) {
        addJunctionsBefore(&segment.link);
        std::string text = linkText(segment.link);
        if (segment.mark != LinkMark::Plain)
            text += ' ' + markWord(segment.mark);
        words.push_back(std::move(text));
    }
    addJunctionsBefore(nullptr);
    return words;
}

}   // namespace zepa
