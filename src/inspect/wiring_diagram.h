#pragma once
// Where the wiring picture puts everything: end-A lines down the left column,
// end-B lines down the right, the ground lines in a row of their own below a
// gap, one straight segment per link, and one junction per net that joins
// several lines at both ends (a short, a splice): a bar between the columns that
// each member meets level with its own row, in place of a segment for every pair. A painter only
// has to draw what this lists; it measures in layout units (one row pitch is
// kRowPitch).

#include "results/wiring_check.h"

#include <string>
#include <vector>

namespace zepa {

inline constexpr double kRowPitch = 20.0;     // distance between two pin rows
inline constexpr double kGroundGap = 20.0;    // extra space above the ground row
inline constexpr double kLabelWidth = 40.0;   // room for "A01" left of end A, "B01" right of end B
inline constexpr double kLinkSpan = 320.0;    // distance between the two columns

struct DiagramPoint {
    double x = 0;
    double y = 0;

    bool operator==(const DiagramPoint&) const = default;
};

// One end of the cable's lines, where its segments start or end.
struct DiagramTerminal {
    char end = 'A';      // 'A': left column, label to its left; 'B': right column, label to its right
    int line = 0;        // 1..n, or kGroundLine
    std::string label;   // "A01", "AGD", "B01", "BGD"
    DiagramPoint at;
};

enum class LinkMark {
    Plain,      // no reference to compare with
    Matching,   // in the test and in the reference
    Missing,    // in the reference only: the test lacks it
    Extra,      // in the test only
};

struct DiagramSegment {
    WiringLink link;
    LinkMark mark = LinkMark::Plain;
    DiagramPoint from;   // at the end-A terminal
    DiagramPoint to;     // at the end-B terminal
};

// A net in which every member end-A line reaches every member end-B line, at
// least two at each end: drawn as one upright bar from its highest member's row
// to its lowest, with a level spoke from each member, marked as a whole (Extra
// when any of its links is extra, Matching when all match).
struct DiagramJunction {
    std::vector<int> linesA;   // ascending; kGroundLine last
    std::vector<int> linesB;
    LinkMark mark = LinkMark::Plain;
    DiagramPoint at;   // the bar's middle, between the columns
    double top = 0;    // the bar's ends: its first and last members' rows
    double bottom = 0;

    // The first of its links in link order: (linesA.front(), linesB.front()).
    WiringLink firstLink() const { return {linesA.front(), linesB.front()}; }
    std::size_t linkCount() const { return linesA.size() * linesB.size(); }
};

struct WiringDiagram {
    double width = 0;
    double height = 0;
    std::vector<DiagramTerminal> terminals;   // A01..Ann, AGD, then B01..Bnn, BGD
    std::vector<DiagramSegment> segments;     // in link order: end-A line, then end-B line
    std::vector<DiagramJunction> junctions;   // by their first link; their links have no segment

    // Where terminal `line` of `end` sits.
    DiagramPoint terminalAt(char end, int line) const;
};

// The picture of a test's own links, all Plain. Empty and damaged records
// (pin count 0) give an empty picture: no terminals, no segments, size 0.
WiringDiagram layoutDiagram(const WiringMap& tested);

// The picture of a check: with LinksDiffer or Pass, the test's and the reference's
// links together, each marked Matching, Missing or Extra; with differing pin
// counts, the test's own links, Plain (they were not compared).
WiringDiagram layoutDiagram(const WiringCheck& check);

// The word for a mark in the list beside the picture: "", "matches", "missing", "extra".
std::string markWord(LinkMark mark);

// `diagram` with its two columns `span` apart (at least kLinkSpan): every point
// right of end A's column moves right in proportion, so a wide window's picture
// uses its width.
WiringDiagram widenedDiagram(WiringDiagram diagram, double span);

// A junction's members in the result list's way of writing a net: "A03-A04-B03-B04".
std::string junctionName(const DiagramJunction& junction);

// A junction's members in few words, runs of lines as ranges, for its label in
// the picture: "A01-A40, AGD, B01-B40, BGD"; "A03, A04, B03, B04" for a pair.
std::string junctionShortName(const DiagramJunction& junction);

// The picture's links in words, one per segment and one per junction, in link
// order: "A01-B01", "A01-B01 matches", "A05-B05 missing", "A05-B06 extra",
// "A03-A04-B03-B04 joined", "A03-A04-B03-B04 joined, extra".
std::vector<std::string> linksInWords(const WiringDiagram& diagram);

}   // namespace zepa
