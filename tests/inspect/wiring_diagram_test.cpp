// The wiring picture's layout, checked by its geometry: columns, rows, the gap
// before the ground row, where each segment starts and ends, and its mark.

#include "inspect/wiring_diagram.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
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

    const WiringDiagram crossed = layoutDiagram(wiringMapOf(RecordBuilder().pins(3).link(1, 3).link(3, 1).link(2, 2).groundALink(2)));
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

    for (const ResultRecord& record : {ResultRecord(RecordBuilder().pins(0)), ResultRecord(RecordBuilder().pins(255).straight())}) {
        const WiringDiagram none = layoutDiagram(checkWiring(record, WiringReference::straight()));
        EXPECT_TRUE(none.terminals.empty());
        EXPECT_TRUE(none.segments.empty());
        EXPECT_EQ(none.height, 0);
    }
}

TEST(WiringDiagram, AllJoinedFortyHasOneSegmentPerLinkOnTerminals)
{
    const WiringDiagram diagram = layoutDiagram(wiringMapOf(allJoined40()));
    ASSERT_EQ(diagram.segments.size(), 41u * 41u);
    const DiagramSegment& last = diagram.segments.back();
    EXPECT_EQ(last.from, terminal(diagram, "AGD").at);
    EXPECT_EQ(last.to, terminal(diagram, "BGD").at);
    EXPECT_EQ(diagram.segments[40].to, terminal(diagram, "BGD").at);   // A01's last link
    EXPECT_EQ(diagram.segments[39].to, terminal(diagram, "B40").at);
}

}  // namespace
}  // namespace zepa
