#pragma once
// Where a part's reference wiring comes from besides a wire list (a golden
// test, straight-through), and a learned sample held against the drawing: a
// sample with a fault would pass every cable with the same fault, so its
// differences from the drawing are shown before it is used.

#include "archive/part.h"
#include "results/result_record.h"

#include <optional>
#include <string>
#include <vector>

namespace zepa {

// The wiring of a golden test as a part keeps it; nothing for an empty or damaged record.
std::optional<WiringMap> wiringOfTest(const ResultRecord& record);

// Straight-through for `pinCount` pins (A01-B01 ... Ann-Bnn), with AGD-BGD
// where `withGround`: the links `check --reference straight[-gd]` expects.
WiringMap straightWiring(int pinCount, bool withGround);

// How `sample` differs from `drawing`: "missing L" for a link of the drawing
// the sample lacks, "extra L" for one it has beyond, sorted by link; or the one
// line "pins PP, drawing RR" when the pin counts differ. Empty when they agree.
// The same comparison `check` makes (wiring_check.h).
std::vector<std::string> wiringDifferences(const WiringMap& drawing, const ResultRecord& sample);

}   // namespace zepa
