/*
 * Folds a lot's test verdicts into cable figures. add() keeps the first and last verdict of each
 * serial, while counts() derives the totals without changing that state. Tests must arrive oldest
 * first, as the order of calls alone decides which verdict is first or last.
 */
#include "results/cable_tally.h"

namespace zepa {

bool judgesCable(TestVerdict verdict)
{
    return verdict == TestVerdict::Pass || verdict == TestVerdict::Fail || verdict == TestVerdict::Error;
}

bool isRetest(TestVerdict verdict, int judgingTests)
{
    return judgesCable(verdict) && judgingTests > 1;
}

void CableTally::add(const std::string& serial, TestVerdict verdict)
{
    if (!judgesCable(verdict))
        return;
    if (serial.empty()) {
        ++unnamedCables_;
        unnamedPasses_ += verdict == TestVerdict::Pass;
        return;
    }
    // try_emplace leaves an existing entry alone, so the first verdict survives: Fail then Pass
    // under one serial counts one cable, one retest, no first pass and one final pass.
    const auto [entry, first] = bySerial_.try_emplace(serial, verdict, verdict);
    if (!first) {
        entry->second.second = verdict;
        ++retests_;
    }
}

CableCounts CableTally::counts() const
{
    CableCounts counts;
    counts.cables = unnamedCables_ + int(bySerial_.size());
    counts.retests = retests_;
    counts.firstPassCables = counts.finalPassCables = unnamedPasses_;
    for (const auto& [serial, verdicts] : bySerial_) {
        counts.firstPassCables += verdicts.first == TestVerdict::Pass;
        counts.finalPassCables += verdicts.second == TestVerdict::Pass;
    }
    return counts;
}

}   // namespace zepa
