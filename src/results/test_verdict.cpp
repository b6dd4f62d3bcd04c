/*
 * Turns the outcome of a wiring check into a verdict, writes and reads verdict names, and tallies
 * verdicts. Reading a name runs through the writing function, so both directions share one
 * spelling.
 */
#include "results/test_verdict.h"

namespace zepa {

TestVerdict testVerdictOf(const WiringCheck& check, bool referenced)
{
    switch (check.verdict) {
    case CheckVerdict::Empty:
        return TestVerdict::Empty;
    case CheckVerdict::Damaged:
        return TestVerdict::Error;
    // The compared outcomes are the ones that need `referenced`; empty slots and damaged records
    // have returned by now.
    case CheckVerdict::Pass:
        return referenced ? TestVerdict::Pass : TestVerdict::None;
    case CheckVerdict::PinsDiffer:
    case CheckVerdict::LinksDiffer:
        return referenced ? TestVerdict::Fail : TestVerdict::None;
    }
    return TestVerdict::None;
}

const char* verdictName(TestVerdict verdict)
{
    switch (verdict) {
    case TestVerdict::Pass:
        return "PASS";
    case TestVerdict::Fail:
        return "FAIL";
    case TestVerdict::Empty:
        return "EMPTY";
    case TestVerdict::Error:
        return "ERROR";
    case TestVerdict::None:
        break;
    }
    return "";
}

TestVerdict verdictNamed(std::string_view name)
{
    // The match is exact, so "pass" gives None. A new verdict must join this list, or its stored
    // name would read back as None.
    for (TestVerdict verdict : {TestVerdict::Pass, TestVerdict::Fail, TestVerdict::Empty, TestVerdict::Error})
        if (name == verdictName(verdict))
            return verdict;
    return TestVerdict::None;
}

void VerdictCounts::add(TestVerdict verdict)
{
    switch (verdict) {
    case TestVerdict::Pass:
        ++pass;
        break;
    case TestVerdict::Fail:
        ++fail;
        break;
    case TestVerdict::Empty:
        ++empty;
        break;
    case TestVerdict::Error:
        ++error;
        break;
    case TestVerdict::None:
        break;
    }
}

}   // namespace zepa
