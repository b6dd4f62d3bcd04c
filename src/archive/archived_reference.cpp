/*
 * Converts a reference between the forms it takes: the window's choice, the archived value, the
 * wiring check's input, the stored word for its kind, and a bare stored name. A name goes through
 * readReferenceName first; if it points at a test of its own upload, completedWith then adds that
 * test's record. Only with a record can a test reference be checked against again.
 */
#include "archive/archived_reference.h"

#include "results/result_row.h"
#include "results/wiring_links.h"

#include <cstring>
#include <utility>

namespace zepa {
namespace {

// The number that `digits` (decimal digits only) stand for when it is a test's, 1..100; else 0.
int testNumberOf(std::string_view digits)
{
    // 0 can stand for "not a test" because tests count from 1; "0" and "000" therefore end up the
    // same as text. "005" gives 5, and "101" is refused at its last digit.
    if (digits.empty())
        return 0;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        if (value > kRecordSlots)   // also ends a long run of digits before it overflows
            return 0;
    }
    return value;
}

std::string testName(int number)
{
    return "test " + testNumberText(number);
}

// These words are written into queue entries, so changing one makes entries already waiting
// unreadable. A new kind needs a row here, or it is written as an empty word that
// referenceKindOfWord does not know.
constexpr std::pair<ArchivedReference::Kind, std::string_view> kKindWords[] = {
    {ArchivedReference::Kind::None, "none"},
    {ArchivedReference::Kind::Straight, "straight"},
    {ArchivedReference::Kind::StraightWithGround, "straight-gd"},
    {ArchivedReference::Kind::Test, "test"},
    {ArchivedReference::Kind::NameOnly, "name"},
};

}   // namespace

// The name is taken from ReferenceChoice's title, so it agrees with the window's and
// readReferenceName can recognise it.
ArchivedReference ArchivedReference::straight()
{
    return {Kind::Straight, {}, ReferenceChoice::straight().title()};
}

ArchivedReference ArchivedReference::straightWithGround()
{
    return {Kind::StraightWithGround, {}, ReferenceChoice::straightWithGround().title()};
}

std::optional<ArchivedReference> ArchivedReference::ofTest(const ResultRecord& record, std::string name)
{
    if (recordStateOf(record) != RecordState::Tested)
        return std::nullopt;
    return ArchivedReference{Kind::Test, record, std::move(name)};
}

ArchivedReference ArchivedReference::nameOnly(std::string name)
{
    return {Kind::NameOnly, {}, std::move(name)};
}

// The record is compared for every kind; the factories leave it zeroed where there is no test, so
// it then makes no difference.
bool ArchivedReference::operator==(const ArchivedReference& other) const
{
    return kind == other.kind && name == other.name && std::memcmp(&record, &other.record, sizeof record) == 0;
}

ArchivedReference archivedReferenceOf(const ReferenceChoice& choice)
{
    switch (choice.kind()) {
    case ReferenceChoice::Kind::None:
        break;
    case ReferenceChoice::Kind::Straight:
        return ArchivedReference::straight();
    case ReferenceChoice::Kind::StraightWithGround:
        return ArchivedReference::straightWithGround();
    case ReferenceChoice::Kind::Test:
        return {ArchivedReference::Kind::Test, choice.record(), choice.title()};
    }
    return {};
}

// An empty answer makes contentOf leave out PASS and FAIL verdicts.
std::optional<WiringReference> wiringReferenceOf(const ArchivedReference& reference)
{
    switch (reference.kind) {
    case ArchivedReference::Kind::None:
    case ArchivedReference::Kind::NameOnly:
        break;
    case ArchivedReference::Kind::Straight:
        return WiringReference::straight();
    case ArchivedReference::Kind::StraightWithGround:
        return WiringReference::straightWithGround();
    case ArchivedReference::Kind::Test:
        return WiringReference::ofTest(reference.record, reference.name);
    }
    return std::nullopt;
}

// Bytes and name must both match, since two slots can hold identical records. If tests 2 and 7 do
// and the reference was taken from 7, slot 2 passes the byte comparison but fails on its title,
// and the search goes on to 7.
std::optional<ReferenceChoice> referenceChoiceOf(const ArchivedReference& reference, const ResultSet& set)
{
    switch (reference.kind) {
    case ArchivedReference::Kind::None:
    case ArchivedReference::Kind::NameOnly:
        return std::nullopt;
    case ArchivedReference::Kind::Straight:
        return ReferenceChoice::straight();
    case ArchivedReference::Kind::StraightWithGround:
        return ReferenceChoice::straightWithGround();
    case ArchivedReference::Kind::Test:
        break;
    }
    // The test of `set` the window named so, holding the very record archived.
    for (int number = 1; number <= set.count && number <= kRecordSlots; ++number) {
        const ResultRecord& record = set.records[std::size_t(number - 1)];
        if (std::memcmp(&record, &reference.record, sizeof record) != 0)
            continue;
        const std::optional<ReferenceChoice> choice = ReferenceChoice::ofTest(number, record);
        if (choice && choice->title() == reference.name)
            return choice;
    }
    return std::nullopt;
}

std::string_view referenceKindWord(ArchivedReference::Kind kind)
{
    for (const auto& [known, word] : kKindWords)
        if (known == kind)
            return word;
    return {};
}

std::optional<ArchivedReference::Kind> referenceKindOfWord(std::string_view word)
{
    for (const auto& [kind, known] : kKindWords)
        if (known == word)
            return kind;
    return std::nullopt;
}

// ofTest gives nothing for an empty or damaged record, and the name-only reference is then kept.
ArchivedReference StoredReferenceName::completedWith(const ResultRecord& uploadRecord) const
{
    if (uploadTest == 0)
        return reference;
    return ArchivedReference::ofTest(uploadRecord, reference.name).value_or(reference);
}

ArchivedReference StoredReferenceName::completedWith(const ResultSet& upload) const
{
    // A test number past the upload's count has no record in use to complete it with, so the name
    // stays alone.
    if (uploadTest == 0 || uploadTest > upload.count)
        return reference;
    return completedWith(upload.records[std::size_t(uploadTest - 1)]);
}

// The built-in names are tried first, then a test number, and whatever is left is kept word for
// word as a name. An empty name means no reference at all.
StoredReferenceName readReferenceName(std::string_view stored)
{
    if (stored.empty())
        return {};
    if (stored == "straight" || stored == ArchivedReference::straight().name)
        return {ArchivedReference::straight()};
    if (stored == "straight-gd" || stored == ArchivedReference::straightWithGround().name)
        return {ArchivedReference::straightWithGround()};
    // "5" or "005" as typed; "test 005" as the window names it.
    constexpr std::string_view prefix = "test ";
    // Exactly three characters may follow the prefix. "test 005" gives test 5, while "test 003 of
    // the earlier results" is too long and stays a plain name, so it is not mistaken for test 3 of
    // this upload.
    const bool named = stored.size() == prefix.size() + 3 && stored.substr(0, prefix.size()) == prefix;
    if (const int number = testNumberOf(named ? stored.substr(prefix.size()) : stored))
        return {ArchivedReference::nameOnly(testName(number)), number};
    return {ArchivedReference::nameOnly(std::string(stored))};
}

}   // namespace zepa
