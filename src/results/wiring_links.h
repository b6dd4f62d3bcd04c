#pragma once
// The true wiring of a stored record: every (end-A line, end-B line) pair the
// tester found connected, read straight from the link maps, before the result
// list's grouping. Lines are pins 1..n and the ground line.

#include "results/result_record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zepa {

// The ground line's number at either end. It sorts after every pin, so links
// ordered by line number read 1..n, then GD.
inline constexpr int kGroundLine = kMaxPins + 1;

enum class RecordState { Empty, Damaged, Tested };

// Empty for pin count 0, Damaged for 255, Tested for anything else.
RecordState recordStateOf(const ResultRecord& record);

// The pin count n as the result list reads it: 1..40 as stored, 41..254 as 40,
// 0 for empty and damaged records.
int interpretedPinCount(const ResultRecord& record);

// End-A line `endA` reaches end-B line `endB`; each is 1..n or kGroundLine.
struct WiringLink {
    int endA = 0;
    int endB = 0;

    auto operator<=>(const WiringLink&) const = default;
};

using LinkList = std::vector<WiringLink>;

// A record's links with the pin count they were read with.
struct WiringMap {
    int pinCount = 0;   // n; 0 for empty and damaged records, which have no links
    LinkList links;     // ascending: by end-A line, then end-B line; no duplicates
};

// The links of `record`: (a, b) for a in 1..n and the end-A ground line (group 40),
// b in 1..n where bit b-1 of a's link map is set, and b the ground line where a's
// ground-link byte is 1. Groups and bits beyond n are ignored.
WiringMap wiringMapOf(const ResultRecord& record);

// Whether `links` (ascending) holds `link`.
bool containsLink(const LinkList& links, WiringLink link);

// "A05", "AGD" for end A ('A'); "B05", "BGD" for end B ('B').
std::string lineName(char end, int line);

// "A05-B05", "A12-BGD", "AGD-BGD": how a link is written everywhere it is shown.
std::string linkText(WiringLink link);

// The line lineName() names: "A05" at end 'A' is 5, "BGD" at end 'B' is the
// ground line; nothing for any other text (another end, "A5", "A00", "A41").
std::optional<int> lineOfName(char end, std::string_view name);

// The link linkText() writes: "A05-B05" is {5, 5}; nothing for any other text.
std::optional<WiringLink> linkOfText(std::string_view text);

}   // namespace zepa
