#pragma once
// One test compared with a reference: the links it lacks, the links it has too
// many, and the verdict. A test passes only with the same pin count and exactly
// the same links, ground lines included.

#include "results/wiring_reference.h"

namespace zepa {

enum class CheckVerdict {
    Empty,         // no test stored: neither passes nor fails
    Damaged,       // damaged record: cannot be checked, counts as a failure
    Pass,          // the same links as the reference
    PinsDiffer,    // a different pin count than the reference test: fails on that alone
    LinksDiffer,   // the link sets differ
};

struct WiringCheck {
    CheckVerdict verdict = CheckVerdict::Empty;
    WiringMap tested;     // the test's links (none when empty or damaged)
    WiringMap expected;   // the reference's links for this test (none when empty or damaged)
    LinkList missing;     // in expected, not in tested; ascending; empty unless LinksDiffer
    LinkList extra;       // in tested, not in expected; ascending; empty unless LinksDiffer

    bool passed() const { return verdict == CheckVerdict::Pass; }
    // FAIL for people and for the exit status: Damaged, PinsDiffer, LinksDiffer.
    bool failed() const { return verdict != CheckVerdict::Pass && verdict != CheckVerdict::Empty; }
};

// Compares `record` with `reference`. A built-in reference takes the record's pin count.
WiringCheck checkWiring(const ResultRecord& record, const WiringReference& reference);

}   // namespace zepa
