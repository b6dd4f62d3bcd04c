// The wiring picture's layout, checked by its geometry: columns, rows, the gap
// before the ground row, where each segment starts and ends, and its mark.

#include "inspect/wiring_diagram.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace zepa {
namespace {

using test::allJoined40;
using test::RecordBuilder;
using Texts = std::vector<std::string>;

const DiagramTerminal& terminal(const WiringDiagram& diagram, const std::string& label)
{
    const auto found = std::find_if(diagram.terminals.begin(), diagram.terminals.end(),
                                    [&](const DiagramTerminal& t) { return t.label == label; });
    if (found == diagram.terminals.end())
        throw std::runtime_error("no terminal " + label);
    return *found;
}

TEST(WiringDiagram, ColumnsRowsAndGroundGap)
{
    const WiringDiagram diagram = layoutDiagram(wiringMapOf(RecordBuilder().pins(8).straight().groundsJoined()));
    ASSERT_EQ(diagram.terminals.size(), 18u);

    for (char end : {'A', 'B'}) {
        const std::string prefix(1, end);
        double previousY = -1;
        for (const char* line : {"01", "02", "03", "04", "05", "06", "07", "08"}) {
            const DiagramTerminal& t = terminal(diagram, prefix + line);
            EXPECT_EQ(t.end, end);
            if (previousY >= 0)
                EXPECT_DOUBLE_EQ(t.at.y - previousY, kRowPitch) << t.label;
            previousY = t.at.y;
        }
        const DiagramTerminal& ground = terminal(diagram, prefix + "GD");
        EXPECT_EQ(ground.line, kGroundLine);
        EXPECT_DOUBLE_EQ(ground.at.y - previousY, kRowPitch + kGroundGap);
        EXPECT_LE(ground.at.y, diagram.height);
    }
    // End A on the left, end B on the right, both columns inside the picture with room for labels.
    EXPECT_GE(terminal(diagram, "A01").at.x, kLabelWidth);
    EXPECT_DOUBLE_EQ(terminal(diagram, "B01").at.x - terminal(diagram, "A01").at.x, kLinkSpan);
    EXPECT_LE(terminal(diagram, "B01").at.x + kLabelWidth, diagram.width);
}

TEST(WiringDiagram, StraightCableIsAllLevelBarsAndCrossingsSlant)
{
    const WiringDiagram straight = layoutDiagram(wiringMapOf(RecordBuilder().pins(8).straight().groundsJoined()));
    ASSERT_EQ(straight.segments.size(), 9u);
    for (const DiagramSegment& s : straight.segments) {
        EXPECT_EQ(s.from.y, s.to.y) << linkText(s.link);
        EXPECT_EQ(s.mark, LinkMark::Plain);
    }

    const WiringDiagram crossed =
        layoutDiagram(wiringMapOf(RecordBuilder().pins(3).link(1, 3).link(3, 1).link(2, 2).groundALink(2)));
    ASSERT_EQ(crossed.segments.size(), 4u);
    const DiagramSegment& a1b3 = crossed.segments[0];
    EXPECT_EQ(a1b3.from, terminal(crossed, "A01").at);
    EXPECT_EQ(a1b3.to, terminal(crossed, "B03").at);
    const DiagramSegment& agdB2 = crossed.segments[3];
    EXPECT_EQ(agdB2.from, terminal(crossed, "AGD").at);
    EXPECT_EQ(agdB2.to, terminal(crossed, "B02").at);
}

TEST(WiringDiagram, CheckMarksEachLinkAndListsThemInTheSameOrder)
{
    // Pin 2 goes to B03 instead of B02, and the ground lines are not joined.
    const RecordBuilder miswired = RecordBuilder().pins(3).link(1, 1).link(2, 3).link(3, 3);
    const WiringDiagram diagram = layoutDiagram(checkWiring(miswired, WiringReference::straightWithGround()));

    EXPECT_EQ(linksInWords(diagram),
              (Texts{"A01-B01 matches", "A02-B02 missing", "A02-B03 extra", "A03-B03 matches", "AGD-BGD missing"}));
    ASSERT_EQ(diagram.segments.size(), 5u);
    EXPECT_EQ(diagram.segments[1].mark, LinkMark::Missing);
    EXPECT_EQ(diagram.segments[1].to, terminal(diagram, "B02").at);
    EXPECT_EQ(diagram.segments[2].mark, LinkMark::Extra);
    EXPECT_EQ(diagram.segments[2].to, terminal(diagram, "B03").at);
    EXPECT_EQ(diagram.segments[4].from, terminal(diagram, "AGD").at);
}

TEST(WiringDiagram, UncomparableTestsDrawTheirOwnLinksPlain)
{
    const WiringReference eightPins = *WiringReference::ofTest(RecordBuilder().pins(8).straight(), "test 001");
    const WiringDiagram diagram = layoutDiagram(checkWiring(RecordBuilder().pins(2).straight(), eightPins));
    EXPECT_EQ(diagram.terminals.size(), 6u);
    EXPECT_EQ(linksInWords(diagram), (Texts{"A01-B01", "A02-B02"}));

    for (const ResultRecord& record :
         {ResultRecord(RecordBuilder().pins(0)), ResultRecord(RecordBuilder().pins(255).straight())}) {
        const WiringDiagram none = layoutDiagram(checkWiring(record, WiringReference::straight()));
        EXPECT_TRUE(none.terminals.empty());
        EXPECT_TRUE(none.segments.empty());
        EXPECT_EQ(none.height, 0);
    }
}

// A short or splice that joins lines at both ends is one junction, a bar from
// its first member's row to its last, not a segment for every pair: the 41
// lines all joined are one.
TEST(WiringDiagram, LinesJoinedAtBothEndsMeetAtOneJunction)
{
    const WiringDiagram all = layoutDiagram(checkWiring(allJoined40(), WiringReference::straightWithGround()));
    EXPECT_TRUE(all.segments.empty());
    ASSERT_EQ(all.junctions.size(), 1u);
    const DiagramJunction& joined = all.junctions.front();
    EXPECT_EQ(joined.linesA.size(), 41u);
    EXPECT_EQ(joined.linesB.size(), 41u);
    EXPECT_EQ(joined.mark, LinkMark::Extra) << "marked as a whole";
    EXPECT_GT(joined.at.x, terminal(all, "A01").at.x);
    EXPECT_LT(joined.at.x, terminal(all, "B01").at.x);
    EXPECT_EQ(joined.top, terminal(all, "A01").at.y);
    EXPECT_EQ(joined.bottom, terminal(all, "BGD").at.y);
    EXPECT_EQ(linksInWords(all).size(), 1u);
    EXPECT_EQ(linksInWords(all).front().substr(0, 8), "A01-A02-");

    // Lines 03 and 04 shorted, the others straight: one junction among level bars,
    // listed where its first link falls.
    RecordBuilder shorted = RecordBuilder().pins(5).straight().link(3, 4).link(4, 3);
    const WiringDiagram some = layoutDiagram(checkWiring(shorted, WiringReference::straight()));
    ASSERT_EQ(some.junctions.size(), 1u);
    EXPECT_EQ(some.junctions[0].linesA, (std::vector<int>{3, 4}));
    EXPECT_EQ(some.junctions[0].linesB, (std::vector<int>{3, 4}));
    EXPECT_EQ(some.junctions[0].at.y, (terminal(some, "A03").at.y + terminal(some, "A04").at.y) / 2);
    EXPECT_EQ(linksInWords(some),
              (Texts{"A01-B01 matches", "A02-B02 matches", "A03-A04-B03-B04 joined, extra", "A05-B05 matches"}));

    // Not every member reaching every other: segments, so no link is claimed that is not there.
    const WiringDiagram partial =
        layoutDiagram(wiringMapOf(RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3)));
    EXPECT_TRUE(partial.junctions.empty());
    EXPECT_EQ(partial.segments.size(), 4u);
}

// Two junctions whose bars would overlap (lines 1 and 4, lines 2 and 3) each
// keep a bar of their own.
TEST(WiringDiagram, JunctionsNeverShareADot)
{
    RecordBuilder builder = RecordBuilder().pins(4).link(1, 1).link(1, 4).link(4, 1).link(4, 4);
    builder.link(2, 2).link(2, 3).link(3, 2).link(3, 3);
    const WiringDiagram diagram = layoutDiagram(wiringMapOf(builder));
    ASSERT_EQ(diagram.junctions.size(), 2u);
    EXPECT_EQ(diagram.junctions[0].at.y, diagram.junctions[1].at.y);
    EXPECT_GE(std::abs(diagram.junctions[0].at.x - diagram.junctions[1].at.x), kRowPitch);
    EXPECT_EQ(linksInWords(diagram), (Texts{"A01-A04-B01-B04 joined", "A02-A03-B02-B03 joined"}));

    // Bars whose rows lie far apart share the middle.
    RecordBuilder apart = RecordBuilder().pins(8).link(1, 1).link(1, 2).link(2, 1).link(2, 2);
    apart.link(7, 7).link(7, 8).link(8, 7).link(8, 8);
    const WiringDiagram two = layoutDiagram(wiringMapOf(apart));
    ASSERT_EQ(two.junctions.size(), 2u);
    EXPECT_EQ(two.junctions[0].at.x, two.junctions[1].at.x);
}

// A junction's label names its members in ranges; ground is never part of a range.
TEST(WiringDiagram, AJunctionsLabelNamesItsMembersInRanges)
{
    struct Case {
        const char* name;
        std::vector<int> a, b;
        std::string label;
    };
    const Case cases[] = {
        {"pair", {3, 4}, {3, 4}, "A03, A04, B03, B04"},
        {"runs", {1, 2, 3, 7}, {5, 6, 7}, "A01-A03, A07, B05-B07"},
        {"allJoined", {}, {}, "A01-A40, AGD, B01-B40, BGD"},
        {"groundAfterRun", {39, 40, kGroundLine}, {1, kGroundLine}, "A39, A40, AGD, B01, BGD"},
    };
    for (const Case& c : cases) {
        DiagramJunction junction{c.a, c.b};
        if (c.a.empty()) {
            for (int line = 1; line <= 40; ++line) {
                junction.linesA.push_back(line);
                junction.linesB.push_back(line);
            }
            junction.linesA.push_back(kGroundLine);
            junction.linesB.push_back(kGroundLine);
        }
        EXPECT_EQ(junctionShortName(junction), c.label) << c.name;
    }
}

}   // namespace
}   // namespace zepa
