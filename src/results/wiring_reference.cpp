/*
 * Builds the set of links a cable is expected to have, either generated for a given pin count or
 * kept from a known wiring. The kind chosen at construction decides whether the stored map and
 * label are used or the answer is worked out on each call.
 */
#include "results/wiring_reference.h"

#include <string>
#include <utility>

namespace zepa {

WiringReference WiringReference::straight()
{
    return WiringReference(Kind::Straight);
}

WiringReference WiringReference::straightWithGround()
{
    return WiringReference(Kind::StraightWithGround);
}

std::optional<WiringReference> WiringReference::ofTest(const ResultRecord& record, std::string label)
{
    if (recordStateOf(record) != RecordState::Tested)
        return std::nullopt;
    return ofWiring(wiringMapOf(record), std::move(label));
}

WiringReference WiringReference::ofWiring(WiringMap wiring, std::string label)
{
    WiringReference reference(Kind::Test);
    reference.test_ = std::move(wiring);
    reference.label_ = std::move(label);
    return reference;
}

WiringMap WiringReference::expectedFor(int pinCount) const
{
    // The argument is ignored here, so the returned map's pin count can differ from the one asked
    // for.
    if (kind_ == Kind::Test)
        return test_;
    WiringMap map;
    map.pinCount = pinCount;
    for (int line = 1; line <= pinCount; ++line)
        map.links.push_back({line, line});
    // Added last to keep the links ascending. A count of 0 yields no links at all, not a lone
    // ground link.
    if (kind_ == Kind::StraightWithGround && pinCount > 0)
        map.links.push_back({kGroundLine, kGroundLine});
    return map;
}

std::string WiringReference::name(int pinCount) const
{
    const std::string lines = "Straight-through, " + std::to_string(pinCount) + (pinCount == 1 ? " line" : " lines");
    switch (kind_) {
    case Kind::Straight:
        return lines;
    case Kind::StraightWithGround:
        return lines + " + ground";
    case Kind::Test:
        break;
    }
    return label_;
}

}   // namespace zepa
