/*
 * Translates finding kinds to titles and archive keys, and keys back to kinds, through one table
 * that is searched row by row. A kind without a row and a key without a row both get a fallback,
 * so a title can be shown for either.
 */
#include "results/finding_kind_names.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zepa {
namespace {

struct KindNames {
    FindingKind kind;
    const char* title;
    const char* key;
};

// An open line and a line connected at neither end are both opens to people.
constexpr std::array<KindNames, 13> kNames = {{
    {FindingKind::Damaged, "Not checked", "damaged"},
    {FindingKind::NotCompared, "Not compared", "not-compared"},
    {FindingKind::Reversed, "Reversed", "reversed"},
    {FindingKind::Crossed, "Crossed", "crossed"},
    {FindingKind::Rotated, "Rotated", "rotated"},
    {FindingKind::NotConnected, "Open", "not-connected"},
    {FindingKind::Open, "Open", "open"},
    {FindingKind::Miswire, "Miswire", "miswire"},
    {FindingKind::GroundOpen, "Ground open", "ground-open"},
    {FindingKind::GroundMiswired, "Ground miswired", "ground-miswired"},
    {FindingKind::Short, "Short", "short"},
    {FindingKind::ShortToGround, "Short to ground", "short-to-ground"},
    {FindingKind::UnexpectedConnection, "Unexpected connection", "unexpected-connection"},
}};

// Points into the constant table, so the result stays valid for the whole run; null for a kind
// without a row.
const KindNames* namesOf(FindingKind kind)
{
    const auto found =
        std::find_if(kNames.begin(), kNames.end(), [kind](const KindNames& n) { return n.kind == kind; });
    return found == kNames.end() ? nullptr : &*found;
}

}   // namespace

const char* findingKindTitle(FindingKind kind)
{
    const KindNames* names = namesOf(kind);
    return names ? names->title : "Other";
}

const char* findingKindKey(FindingKind kind)
{
    // The fallback "other" has no row of its own: findingKindOfKey() finds no kind for it, yet
    // storedFindingKindTitle() still turns it into "Other", the title such a kind gets.
    const KindNames* names = namesOf(kind);
    return names ? names->key : "other";
}

std::optional<FindingKind> findingKindOfKey(std::string_view key)
{
    // Matches the whole key, case included. Titles could not serve here, since two kinds share
    // "Open".
    for (const KindNames& names : kNames)
        if (key == names.key)
            return names.kind;
    return std::nullopt;
}

std::string storedFindingKindTitle(std::string_view key)
{
    if (const std::optional<FindingKind> kind = findingKindOfKey(key))
        return findingKindTitle(*kind);
    std::string title(key);
    std::replace(title.begin(), title.end(), '-', ' ');
    // An empty key stays empty. The cast matters because toupper is undefined for a negative char.
    if (!title.empty())
        title[0] = char(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

}   // namespace zepa
