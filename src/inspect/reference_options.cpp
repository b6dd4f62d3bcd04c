/*
 * Builds the reference choices for one test in display order. The first two entries depend on the
 * test shown and the current choice; the last three are added whatever the arguments.
 */
#include "inspect/reference_options.h"

#include "results/result_row.h"

namespace zepa {

std::vector<ReferenceOption> referenceOptions(int testNumber, const ResultRecord& record,
                                              const ReferenceChoice& current)
{
    std::vector<ReferenceOption> options;
    if (testNumber > 0) {
        // Without a value from ofTest the entry is still listed, but disabled and holding a
        // default ReferenceChoice.
        const std::optional<ReferenceChoice> thisTest = ReferenceChoice::ofTest(testNumber, record);
        options.push_back({ReferenceOption::Offer::ThisTest, "Use test " + testNumberText(testNumber) + " as reference",
                           thisTest.value_or(ReferenceChoice()), thisTest.has_value()});
    }
    // Skipped when the current reference is the shown test itself, which the first entry already
    // covers.
    if (current.kind() == ReferenceChoice::Kind::Test && !current.isShownTest(testNumber))
        options.push_back(
            {ReferenceOption::Offer::CurrentTest, "Keep " + current.title() + " as reference", current, true});
    options.push_back(
        {ReferenceOption::Offer::Straight, "Check against straight-through", ReferenceChoice::straight(), true});
    options.push_back({ReferenceOption::Offer::StraightWithGround, "Check against straight-through with ground",
                       ReferenceChoice::straightWithGround(), true});
    options.push_back({ReferenceOption::Offer::None, "No reference", ReferenceChoice(), true});
    return options;
}

}   // namespace zepa
