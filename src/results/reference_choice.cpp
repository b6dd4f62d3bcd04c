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
    if (kind_ != Kind::Test || fromEarlierResults_)
        return *this;
    ReferenceChoice next = *this;
    const int slot = testNumber_ - 1;
    const bool stillThere =
        slot < set.count && std::memcmp(&set.records[std::size_t(slot)], &record_, sizeof record_) == 0;
    next.fromEarlierResults_ = !stillThere;
    return next;
}

std::string referenceTitleOfStored(std::string_view stored)
{
    if (stored == "straight")
        return ReferenceChoice::straight().title();
    if (stored == "straight-gd")
        return ReferenceChoice::straightWithGround().title();
    const bool number =
        !stored.empty() && stored.size() <= 3 && stored.find_first_not_of("0123456789") == std::string_view::npos;
    if (number) {
        const int slot = std::stoi(std::string(stored));
        if (slot >= 1 && slot <= kRecordSlots)
            return "test " + testNumberText(slot);
    }
    return std::string(stored);
}

std::optional<ReferenceChoice> referenceChoiceOfStored(std::string_view stored, const ResultSet& set)
{
    const std::string title = referenceTitleOfStored(stored);
    if (title == ReferenceChoice::straight().title())
        return ReferenceChoice::straight();
    if (title == ReferenceChoice::straightWithGround().title())
        return ReferenceChoice::straightWithGround();
    const std::string prefix = "test ";
    if (title.size() != prefix.size() + 3 || title.rfind(prefix, 0) != 0
        || title.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
        return std::nullopt;
    const int number = std::stoi(title.substr(prefix.size()));
    if (number < 1 || number > set.count)
        return std::nullopt;
    return ReferenceChoice::ofTest(number, set.records[std::size_t(number - 1)]);
}

bool ReferenceChoice::operator==(const ReferenceChoice& other) const
{
    return kind_ == other.kind_ && testNumber_ == other.testNumber_ && fromEarlierResults_ == other.fromEarlierResults_
           && std::memcmp(&record_, &other.record_, sizeof record_) == 0;
}

}   // namespace zepa
