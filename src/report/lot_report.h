#pragma once
// A lot's report as a quality department hands it to its customer: who tested
// what and when, how many tests passed and failed, how many cables that makes
// (a serial given twice in one lot is a retest of one cable) with the
// first-pass and the final yield, the faults by kind, largest first, and each
// failed test with its findings in words and its wiring picture.

#include "archive/stored_test.h"
#include "inspect/test_inspection.h"
#include "results/cable_tally.h"
#include "results/result_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zepa {

// The verdicts of the lot's tests, and the cables they make (results/cable_tally.h).
struct LotCounts : VerdictCounts, CableCounts {
    int tests = 0;
    bool serialsGiven = false;
};

// A kind of fault by the failed cables that showed it: a cable counts once
// however many of its tests and findings show the kind.
struct FaultKindCount {
    std::string kind;   // as people read it: "Open", "Short", ...
    int cables = 0;
    int findings = 0;   // every finding of the kind in every failed test
};

struct FailedTest {
    std::size_t test = 0;        // index into LotReport::tests
    TestInspection inspection;   // findings in words and the picture's layout
};

struct LotReport {
    std::string lot;
    std::string programVersion;
    std::int64_t madeAt = 0;
    std::vector<StoredTest> tests;   // oldest first: time, upload, slot, as the archive gave them
    LotCounts counts;
    int failedCables = 0;                 // cables with a FAIL or ERROR test
    std::vector<FaultKindCount> pareto;   // most cables first, then by name
    std::vector<FailedTest> failed;       // FAIL and ERROR tests, oldest first
};

// The report of `tests` (oldest first). Each failed test is inspected again
// against its upload's reference wherever the archive knows it (a built-in
// wiring, or a test with its record), named as it was named then.
LotReport makeLotReport(std::string lot, std::vector<StoredTest> tests, std::string programVersion,
                        std::int64_t madeAt);

// "94.8 %" for 948 of 1000; "-" when there is nothing to divide by. Locale-free.
std::string percentText(int part, int whole);

}   // namespace zepa
