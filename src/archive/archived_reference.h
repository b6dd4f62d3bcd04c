#pragma once
// What an upload's tests were checked against, as the local queue and the
// archive keep it: the kind of reference, for a test the reference cable's own
// record (so the check can be made again wherever that test came from: the
// same upload, earlier results, another result file), and its name as people
// read it. Archives written before the reference was kept this way, and older
// programs that still write into a newer archive, leave only the name; it is
// read back here, in the window's words and in the command line's.

#include "results/reference_choice.h"
#include "results/result_record.h"
#include "results/wiring_reference.h"

#include <optional>
#include <string>
#include <string_view>

namespace zepa {

struct ArchivedReference {
    enum class Kind {
        None,
        Straight,
        StraightWithGround,
        Test,
        // Only the name is known: a test of another file or of earlier results
        // named by a program that kept no record of it, or a kind that a newer
        // program keeps and this one does not know.
        NameOnly,
    };

    Kind kind = Kind::None;
    ResultRecord record{};   // Test: the reference cable's 249 bytes
    // As named to people: "straight-through", "straight-through with ground",
    // "test 003", "test 003 of the earlier results", "lot.tsi:3"; empty for none.
    std::string name;

    static ArchivedReference straight();
    static ArchivedReference straightWithGround();
    // Test `record` named `name`; nothing for an empty or damaged record.
    static std::optional<ArchivedReference> ofTest(const ResultRecord& record, std::string name);
    static ArchivedReference nameOnly(std::string name);

    bool operator==(const ArchivedReference& other) const;
};

// The window's choice as archived.
ArchivedReference archivedReferenceOf(const ReferenceChoice& choice);

// What to check against; nothing for none and for a reference known by name only.
std::optional<WiringReference> wiringReferenceOf(const ArchivedReference& reference);

// The window's choice for `reference` on the results `set` it was archived
// with: a built-in one, or the test of `set` that it names and holds; nothing
// otherwise (none, a test of other results, a name only).
std::optional<ReferenceChoice> referenceChoiceOf(const ArchivedReference& reference, const ResultSet& set);

// The word the queue and the archive keep for a kind: "none", "straight",
// "straight-gd", "test"; "name" for a name only (the archive keeps none for it).
std::string_view referenceKindWord(ArchivedReference::Kind kind);
std::optional<ArchivedReference::Kind> referenceKindOfWord(std::string_view word);

// A reference read back by its name alone. Command-line imports once stored it
// as typed ("straight", "straight-gd", "5"), the window and later imports as
// the window names it ("straight-through", "test 005"); a test of the same
// upload is completed by that upload's record.
struct StoredReferenceName {
    ArchivedReference reference;   // as this program names it; NameOnly for a test until completed
    int uploadTest = 0;            // 1..100: the name says test `uploadTest` of its own upload

    // The reference once its upload's record of that test is at hand: that test
    // when it was tested, else the name alone.
    ArchivedReference completedWith(const ResultRecord& uploadRecord) const;
    // The same with the whole upload at hand.
    ArchivedReference completedWith(const ResultSet& upload) const;
};

StoredReferenceName readReferenceName(std::string_view stored);

}   // namespace zepa
