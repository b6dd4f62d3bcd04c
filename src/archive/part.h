#pragma once
// A part: a cable type by number and revision, with the reference wiring a
// good cable of it has. A new revision is a draft until someone approves it;
// only an approved revision judges cables, and it is never changed again (a
// change is a new revision, and the old ones stay).

#include "results/wiring_links.h"
#include "results/wiring_reference.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zepa {

struct PartKey {
    std::string number;     // UTF-8, as partNameProblem() allows
    std::string revision;   // the same

    auto operator<=>(const PartKey&) const = default;
};

enum class PartState { Draft, Approved };

struct Part {
    PartKey key;
    std::string description;   // may be empty
    std::string customer;      // may be empty: none named
    int pinCount = 0;          // 1..kMaxPins
    LinkList links;            // ascending, no duplicates, every line within pinCount or the ground line
    PartState state = PartState::Draft;
    std::string approvedBy;        // Approved: who approved it
    std::int64_t approvedAt = 0;   // Approved: when, seconds since 1970
    std::int64_t createdAt = 0;    // seconds since 1970

    WiringMap wiring() const { return {pinCount, links}; }
};

// Why a part number or revision is refused, in the order it is looked for.
enum class PartNameProblem {
    Empty,
    NotUtf8,
    Control,   // a line break, a tab, NUL or another control character
    Blank,     // a space, also a no-break or other Unicode space
    Quote,     // ' " ` or a typographic quote: a name a script would have to quote
    At,        // '@' parts number and revision in NUMBER@REV
    TooLong,   // more than kMaxPartNameBytes
};

inline constexpr std::size_t kMaxPartNameBytes = 64;

// The rule for part numbers and revisions, applied by whoever takes one in
// (the command line, the archive's store): nothing when `name` may be one.
std::optional<PartNameProblem> partNameProblem(std::string_view name);
// The message for it: `what` is "part number" or "revision".
std::string partNameProblemText(std::string_view what, PartNameProblem problem);
// The first problem of either half of `key`, worded; nothing when both are fine.
std::optional<std::string> partKeyProblem(const PartKey& key);

// "NUMBER@REV", as people name a revision.
std::string partKeyText(const PartKey& key);

// NUMBER@REV, or NUMBER alone (revision empty) where `revisionOptional`.
// Nothing when it is neither; the message says why.
struct ParsedPartKey {
    std::optional<PartKey> key;
    std::string error;
};
ParsedPartKey parsePartKeyText(std::string_view text, bool revisionOptional);

// "draft" or "approved", as stored and listed.
std::string_view partStateWord(PartState state);
std::optional<PartState> partStateOfWord(std::string_view word);

// A part's links as kept and shown: linkText() of each, one blank between.
std::string partLinksText(const LinkList& links);
// The links of partLinksText() for a part of `pinCount` pins; nothing for any
// other text (unknown words, pins beyond pinCount, out of order, twice).
std::optional<LinkList> partLinksOfText(std::string_view text, int pinCount);

// The part's links as a reference `check` judges by, named "part NUMBER@REV".
// The same rule as a test reference: the same pin count and exactly the same links.
WiringReference partReference(const Part& part);

// Of a part's revisions, the one that judges when none is named: the one
// approved last. Nothing when none is approved, or when two were approved in
// the same second and neither is later (`ambiguous` then says so).
const Part* currentApprovedRevision(const std::vector<Part>& revisions, bool* ambiguous = nullptr);

}   // namespace zepa
