#pragma once
// The reference the main window checks its results against, as the user chose
// it: none, straight-through with or without the ground lines, or one stored
// test. A test reference keeps its own record, so it stays usable when the
// results it came from are replaced by another file or an upload.

#include "results/result_record.h"
#include "results/wiring_reference.h"

#include <optional>
#include <string>

namespace zepa {

class ReferenceChoice {
public:
    enum class Kind { None, Straight, StraightWithGround, Test };

    ReferenceChoice() = default;   // no reference
    static ReferenceChoice straight() { return ReferenceChoice(Kind::Straight); }
    static ReferenceChoice straightWithGround() { return ReferenceChoice(Kind::StraightWithGround); }
    // Test `testNumber` (1..100) holding `record`; nothing for an empty or damaged record.
    static std::optional<ReferenceChoice> ofTest(int testNumber, const ResultRecord& record);

    Kind kind() const { return kind_; }
    bool isNone() const { return kind_ == Kind::None; }
    // The test's number for a test reference, 0 otherwise.
    int testNumber() const { return testNumber_; }
    // A test reference whose results have since been replaced by others.
    bool isFromEarlierResults() const { return fromEarlierResults_; }
    // Whether this is test `testNumber` of the results now shown.
    bool isShownTest(int testNumber) const;

    // The reference cable's record, for a test reference.
    const ResultRecord& record() const { return record_; }

    // What to check against; nothing when no reference is chosen.
    std::optional<WiringReference> reference() const;

    // The reference named for people, whatever the pin count:
    // "straight-through", "straight-through with ground", "test 001",
    // "test 001 of the earlier results"; empty for none.
    std::string title() const;

    // The choice once the shown results are replaced by `set`. A test reference
    // keeps its record; it still names its slot only when `set` holds the very
    // same record there.
    ReferenceChoice afterResultsReplaced(const ResultSet& set) const;

    bool operator==(const ReferenceChoice& other) const;

private:
    explicit ReferenceChoice(Kind kind) : kind_(kind) {}

    Kind kind_ = Kind::None;
    int testNumber_ = 0;
    bool fromEarlierResults_ = false;
    ResultRecord record_{};
};

}   // namespace zepa
