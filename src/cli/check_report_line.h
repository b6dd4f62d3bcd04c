#pragma once
// The one line `zepa-cli check` prints for a test, e.g.
//   "007 FAIL missing A05-B05 extra A05-B06".

#include "results/wiring_check.h"

#include <string>

namespace zepa {

// The line for test `testNumber` (1..100, written with three digits), without a line break:
//   NNN EMPTY | NNN ERROR | NNN PASS | NNN FAIL pins PP, reference RR
//   | NNN FAIL[ missing L ...][ extra L ...]
// with each link L written as linkText() writes it, in the check's order.
std::string checkReportLine(int testNumber, const WiringCheck& check);

}   // namespace zepa
