#pragma once
// The differences of a check in plain words for people, grouped the way a
// technician thinks about a cable: a swapped pair or a mirrored connector is one
// finding, a short is one finding per group of lines it joins. The inspector
// window and the command line show these same texts.

#include "results/wiring_check.h"

#include <string>
#include <string_view>
#include <vector>

namespace zepa {

enum class FindingKind {
    Damaged,                // "Not checked: the record is damaged"
    NotCompared,            // "Not compared: test has 16 lines, reference has 24"
    Reversed,               // "Reversed: end B is wired in mirror order (A01-B24 ... A24-B01)"
    Crossed,                // "Crossed: lines 12 and 13 are swapped (A12-B13, A13-B12)"
    Rotated,                // "Rotated: lines 03, 04 and 05 are rotated (A03-B04, A04-B05, A05-B03)"
    NotConnected,           // "Open: line 07 is not connected at either end"
    Open,                   // "Open: A05 does not reach B05"
    Miswire,                // "Miswire: A06 goes to B08 instead of B06"
    GroundOpen,             // "Ground open: AGD does not reach BGD"
    GroundMiswired,         // "Ground miswired: AGD goes to B06 instead of BGD", "... AGD reaches B06"
    Short,                  // "Short: lines 03, 04 and 09 are connected together", "... together and to ground"
    ShortToGround,          // "Short to ground: line 17 is connected to ground"
    UnexpectedConnection,   // "Unexpected connection: AGD reaches BGD"
};

struct WiringFinding {
    FindingKind kind;
    std::string text;
    LinkList missing;   // the check's missing links this finding explains, ascending
    LinkList extra;     // the check's extra links this finding explains, ascending
};

// The findings of `check`, ordered by the first link each explains (the order of
// the diagram's list). Every missing and extra link of the check is explained by
// exactly one finding. None for a passing or empty test; one for a damaged test
// or a pin count that differs from the reference's.
std::vector<WiringFinding> findingsOf(const WiringCheck& check);

// The verdict in one line, for a reference called `referenceName`:
//   PASS: matches reference "test 012"
//   FAIL: 3 differences from "Straight-through, 24 lines + ground"
//   FAIL: not compared with "test 012"   (pin counts differ)
//   Not checked: the record is damaged      (as the finding says)
//   No test stored
// `findingCount` is findingsOf(check).size().
std::string verdictText(const WiringCheck& check, std::size_t findingCount, std::string_view referenceName);

}   // namespace zepa
