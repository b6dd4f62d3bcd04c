#pragma once
// The reference choices that the result list's context menu and the inspector
// offer for a test, in the order they are shown.

#include "results/reference_choice.h"
#include "results/result_record.h"

#include <string>
#include <vector>

namespace zepa {

// One entry of the reference choices the list's context menu and the inspector offer.
struct ReferenceOption {
    enum class Offer { ThisTest, CurrentTest, Straight, StraightWithGround, None };

    Offer offer = Offer::None;
    std::string text;   // "Use test 005 as reference", "Check against straight-through", ...
    ReferenceChoice choice;
    bool enabled = true;   // false: the test cannot be a reference (empty or damaged)
};

// The choices for test `testNumber` holding `record` (testNumber 0: no test,
// `record` unused), given the `current` choice: this test as the reference, the
// current test reference when it is another, straight-through without and with
// ground, and no reference.
std::vector<ReferenceOption> referenceOptions(int testNumber, const ResultRecord& record,
                                              const ReferenceChoice& current);

}   // namespace zepa
