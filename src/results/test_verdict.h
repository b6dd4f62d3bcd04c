#pragma once
// A test's verdict, the one rule behind the window's marks and status bar, the
// archive and `zepa-cli check`: a tested cable passes or fails against the
// reference; an empty slot and a damaged record get verdicts of their own,
// which need no reference; without a reference a tested cable gets none. And
// the count of each verdict over a set of tests.

#include "results/wiring_check.h"

#include <string_view>

namespace zepa {

enum class TestVerdict { None, Pass, Fail, Empty, Error };

// The verdict `check` gives: PASS; FAIL for a different pin count or different
// links; EMPTY; ERROR for a damaged record. `referenced` false says no reference
// was chosen (the check then only tells empty slots and damaged records apart):
// a tested cable gets None.
TestVerdict testVerdictOf(const WiringCheck& check, bool referenced = true);

// The names stored, shown and printed for verdicts: "PASS", "FAIL", "EMPTY", "ERROR"; empty for None.
const char* verdictName(TestVerdict verdict);
// The verdict a stored name stands for; None for any other text.
TestVerdict verdictNamed(std::string_view name);

struct VerdictCounts {
    int pass = 0;
    int fail = 0;
    int empty = 0;
    int error = 0;

    // One more test; a test without a verdict is in none of the counts.
    void add(TestVerdict verdict);
};

}   // namespace zepa
