/*
 * Compares a stored test with a reference by taking the set difference of their links in both
 * directions; empty and damaged records return before any comparison.
 */
#include "results/wiring_check.h"

#include <algorithm>
#include <iterator>

namespace zepa {

WiringCheck checkWiring(const ResultRecord& record, const WiringReference& reference)
{
    WiringCheck check;
    switch (recordStateOf(record)) {
    case RecordState::Empty:
        check.verdict = CheckVerdict::Empty;
        return check;
    case RecordState::Damaged:
        check.verdict = CheckVerdict::Damaged;
        return check;
    case RecordState::Tested:
        break;
    }

    check.tested = wiringMapOf(record);
    check.expected = reference.expectedFor(check.tested.pinCount);
    if (check.tested.pinCount != check.expected.pinCount) {
        check.verdict = CheckVerdict::PinsDiffer;
        return check;
    }

    const LinkList& tested = check.tested.links;
    const LinkList& expected = check.expected.links;
    // std::set_difference needs both lists ascending. With expected A01-B01, A02-B02 and tested
    // A01-B01, A02-B03, `missing` gets A02-B02 and `extra` gets A02-B03, which makes the verdict
    // LinksDiffer.
    std::set_difference(expected.begin(), expected.end(), tested.begin(), tested.end(),
                        std::back_inserter(check.missing));
    std::set_difference(tested.begin(), tested.end(), expected.begin(), expected.end(),
                        std::back_inserter(check.extra));
    check.verdict = check.missing.empty() && check.extra.empty() ? CheckVerdict::Pass : CheckVerdict::LinksDiffer;
    return check;
}

}   // namespace zepa
