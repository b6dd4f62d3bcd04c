#pragma once
// How a lot's tests make cables, the one rule behind the lot report's figures
// and the archive window's "retest": a serial given to several tests of a lot
// is one cable tested again. Only a test with a verdict on its cable (PASS,
// FAIL or ERROR) is one of the cable's tests: an empty slot tested no cable,
// and a test archived without a reference has no verdict, so neither makes a
// retest.

#include "results/test_verdict.h"

#include <map>
#include <string>
#include <utility>

namespace zepa {

// Whether a test with `verdict` is one of its cable's tests.
bool judgesCable(TestVerdict verdict);

// Whether a test is one of a retested cable's tests: it judges its cable, and
// `judgingTests`, the tests of its serial in its lot that judge the cable (this
// one included), are more than one.
bool isRetest(TestVerdict verdict, int judgingTests);

struct CableCounts {
    int cables = 0;
    int retests = 0;           // tests beyond each cable's first
    int firstPassCables = 0;   // cables whose first test passed
    int finalPassCables = 0;   // cables whose last test passed
};

// A lot's tests, added oldest first; a test without a serial is a cable of its own.
class CableTally {
public:
    void add(const std::string& serial, TestVerdict verdict);
    CableCounts counts() const;

private:
    std::map<std::string, std::pair<TestVerdict, TestVerdict>> bySerial_;   // the first test's and the last's
    int retests_ = 0;
    int unnamedCables_ = 0;
    int unnamedPasses_ = 0;
};

}   // namespace zepa
