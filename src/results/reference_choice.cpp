/*
 * Holds the chosen reference as a value: a kind and, for a test, its number and a copy of its
 * record. reference() and title() derive what to check against and what to call it from that
 * state. When other results are loaded, afterResultsReplaced() returns an updated copy and leaves
 * the original unchanged.
 */
#include "results/reference_choice.h"

#include "results/result_row.h"
#include "results/wiring_links.h"

#include <cstring>

namespace zepa {

std::optional<ReferenceChoice> ReferenceChoice::ofTest(int testNumber, const ResultRecord& record)
{
    if (testNumber < 1 || testNumber > kRecordSlots || recordStateOf(record) != RecordState::Tested)
        return std::nullopt;
    ReferenceChoice choice(Kind::Test);
    choice.testNumber_ = testNumber;
    choice.record_ = record;
    return choice;
}

bool ReferenceChoice::isShownTest(int testNumber) const
{
    return kind_ == Kind::Test && !fromEarlierResults_ && testNumber_ == testNumber;
}

std::optional<WiringReference> ReferenceChoice::reference() const
{
    switch (kind_) {
    case Kind::None:
        return std::nullopt;
    case Kind::Straight:
        return WiringReference::straight();
    case Kind::StraightWithGround:
        return WiringReference::straightWithGround();
    case Kind::Test:
        break;
    }
    return WiringReference::ofTest(record_, title());
}

std::string ReferenceChoice::title() const
{
    switch (kind_) {
    case Kind::None:
        return {};
    case Kind::Straight:
        return "straight-through";
    case Kind::StraightWithGround:
        return "straight-through with ground";
    case Kind::Test:
        break;
    }
    return "test " + testNumberText(testNumber_) + (fromEarlierResults_ ? " of the earlier results" : "");
}

ReferenceChoice ReferenceChoice::afterResultsReplaced(const ResultSet& set) const
{
    // A choice once marked as earlier stays so, even if a later set holds the same record in that
    // slot.
    if (kind_ != Kind::Test || fromEarlierResults_)
        return *this;
    ReferenceChoice next = *this;
    const int slot = testNumber_ - 1;
    // The count is tested first, so a leftover record beyond the slots in use never matches.
    // ofTest() admits only 1 to 100, which keeps slot within the array. The bytes can be compared
    // directly because the record has no padding; the spare byte counts too.
    const bool stillThere =
        slot < set.count && std::memcmp(&set.records[std::size_t(slot)], &record_, sizeof record_) == 0;
    next.fromEarlierResults_ = !stillThere;
    return next;
}

bool ReferenceChoice::operator==(const ReferenceChoice& other) const
{
    // The record is compared for every kind; choices other than a test hold a zeroed one, so it
    // cannot set them apart.
    return kind_ == other.kind_ && testNumber_ == other.testNumber_ && fromEarlierResults_ == other.fromEarlierResults_
           && std::memcmp(&record_, &other.record_, sizeof record_) == 0;
}

}   // namespace zepa
