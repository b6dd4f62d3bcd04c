#pragma once
// What a tested cable is checked against: straight-through wiring with or without
// the ground lines joined, or the links of a known-good test.

#include "results/wiring_links.h"

#include <optional>
#include <string>

namespace zepa {

class WiringReference {
public:
    // Ai-Bi for i = 1..n; the ground lines linked to nothing.
    static WiringReference straight();
    // Ai-Bi for i = 1..n, and AGD-BGD.
    static WiringReference straightWithGround();
    // The links of a stored test; nothing for an empty or damaged record.
    // `label` names it to people, e.g. "test 012" or "lot.tsi test 012".
    static std::optional<WiringReference> ofTest(const ResultRecord& record, std::string label);
    // Links known by themselves, such as a part's approved wiring: checked as a
    // test reference is, with their own pin count.
    static WiringReference ofWiring(WiringMap wiring, std::string label);

    // True for straight and straight-with-ground, whose pin count follows the test checked.
    bool isBuiltIn() const { return kind_ != Kind::Test; }

    // The links a test with `pinCount` lines must have. A built-in reference takes
    // that n; a test reference keeps its own (see pinCount()).
    WiringMap expectedFor(int pinCount) const;

    // A test reference's own pin count; 0 for a built-in one.
    int pinCount() const { return test_.pinCount; }

    // How the reference is named to people, for a test with `pinCount` lines:
    // "Straight-through, 24 lines", "Straight-through, 24 lines + ground", or the label.
    std::string name(int pinCount) const;

private:
    enum class Kind { Straight, StraightWithGround, Test };

    explicit WiringReference(Kind kind) : kind_(kind) {}

    Kind kind_;
    WiringMap test_;
    std::string label_;
};

}   // namespace zepa
