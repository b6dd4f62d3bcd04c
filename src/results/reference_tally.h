#pragma once
// Every shown test checked against the chosen reference at once: the mark each
// row of the result list gets, and the counts for the status bar.

#include "results/reference_choice.h"
#include "results/result_record.h"
#include "results/test_verdict.h"

#include <string>
#include <vector>

namespace zepa {

// The list shows pass and fail only; empty and damaged tests are neither.
enum class RowMark { None, Pass, Fail };

struct ReferenceTally {
    std::vector<RowMark> marks;   // one per slot 0..count-1; all None without a reference
    VerdictCounts counts;         // all 0 without a reference; a damaged record (ERROR) is counted, not marked
};

ReferenceTally tallyAgainst(const ResultSet& set, const ReferenceChoice& choice);

// "Reference: test 001 - 97 pass, 3 fail" (", 1 damaged" when there are any);
// empty without a reference, so the status bar stays as it was.
std::string tallyText(const ReferenceTally& tally, const ReferenceChoice& choice);
// The same counts without the reference's name, for a narrow status bar:
// "Reference: 97 pass, 3 fail"; empty without a reference.
std::string tallyShortText(const ReferenceTally& tally, const ReferenceChoice& choice);

// The mark as a word, for readers that do not see colour or shape: "", "PASS", "FAIL".
std::string rowMarkWord(RowMark mark);

}   // namespace zepa
