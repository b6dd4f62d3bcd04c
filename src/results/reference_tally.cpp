/*
 * Checks each slot in use against the chosen reference, giving a mark per row and the overall
 * counts, and words those counts for display. The text functions take the tally and the choice
 * separately, so both must belong together: the choice passed should be the one the tally was made
 * with.
 */
#include "results/reference_tally.h"

#include "results/wiring_check.h"

#include <algorithm>

namespace zepa {

ReferenceTally tallyAgainst(const ResultSet& set, const ReferenceChoice& choice)
{
    ReferenceTally tally;
    // The count is a byte and could say up to 255, while the set has room for 100 records.
    const int count = std::min<int>(set.count, kRecordSlots);
    // Filled before the reference is looked up, so the caller gets one mark per row even when
    // there is nothing to check against.
    tally.marks.assign(std::size_t(count), RowMark::None);
    const std::optional<WiringReference> reference = choice.reference();
    if (!reference)
        return tally;
    for (int slot = 0; slot < count; ++slot) {
        const TestVerdict verdict = testVerdictOf(checkWiring(set.records[slot], *reference));
        // Every verdict is passed to the counts, but one other than Pass or Fail leaves its row at
        // None.
        tally.counts.add(verdict);
        if (verdict == TestVerdict::Pass)
            tally.marks[std::size_t(slot)] = RowMark::Pass;
        else if (verdict == TestVerdict::Fail)
            tally.marks[std::size_t(slot)] = RowMark::Fail;
    }
    return tally;
}

namespace {

// Damaged records are said apart from failed cables; empty slots not at all.
std::string counts(const ReferenceTally& tally)
{
    const VerdictCounts& c = tally.counts;
    std::string text = std::to_string(c.pass) + " pass, " + std::to_string(c.fail) + " fail";
    if (c.error > 0)
        text += ", " + std::to_string(c.error) + " damaged";
    return text;
}

}   // namespace

std::string tallyText(const ReferenceTally& tally, const ReferenceChoice& choice)
{
    // Decided by the choice, not by the counts: with a reference and no results the text still
    // reads "0 pass, 0 fail".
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
