#include "results/reference_tally.h"

#include "results/wiring_check.h"

#include <algorithm>

namespace zepa {

ReferenceTally tallyAgainst(const ResultSet& set, const ReferenceChoice& choice)
{
    ReferenceTally tally;
    const int count = std::min<int>(set.count, kRecordSlots);
    tally.marks.assign(std::size_t(count), RowMark::None);
    const std::optional<WiringReference> reference = choice.reference();
    if (!reference)
        return tally;
    for (int slot = 0; slot < count; ++slot) {
        const WiringCheck check = checkWiring(set.records[slot], *reference);
        if (check.verdict == CheckVerdict::Damaged) {
            ++tally.damaged;
        } else if (check.passed()) {
            tally.marks[std::size_t(slot)] = RowMark::Pass;
            ++tally.passes;
        } else if (check.failed()) {
            tally.marks[std::size_t(slot)] = RowMark::Fail;
            ++tally.failures;
        }
    }
    return tally;
}

namespace {

std::string counts(const ReferenceTally& tally)
{
    std::string text = std::to_string(tally.passes) + " pass, " + std::to_string(tally.failures) + " fail";
    if (tally.damaged > 0)
        text += ", " + std::to_string(tally.damaged) + " damaged";
    return text;
}

}   // namespace

std::string tallyText(const ReferenceTally& tally, const ReferenceChoice& choice)
{
    if (choice.isNone())
        return {};
    return "Reference: " + choice.title() + " - " + counts(tally);
}

std::string tallyShortText(const ReferenceTally& tally, const ReferenceChoice& choice)
{
    if (choice.isNone())
        return {};
    return "Reference: " + counts(tally);
}

std::string rowMarkWord(RowMark mark)
{
    switch (mark) {
    case RowMark::None:
        break;
    case RowMark::Pass:
        return "PASS";
    case RowMark::Fail:
        return "FAIL";
    }
    return {};
}

}   // namespace zepa
