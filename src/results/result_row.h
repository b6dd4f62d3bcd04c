#pragma once
// Wiring analysis: one stored record becomes the texts of one result-list row.

#include "results/result_record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zepa {

inline constexpr std::size_t kWiringColumnWidth = 64;

struct ResultRow {
    std::string idText;                     // "%03d" of slot + 1
    std::string pinText;                    // "(Empty)", "(Error)" or "(%02dpin)"
    std::vector<std::string> wiringTexts;   // columns 2, 3, ...; each at most 64 characters
};

// Per-pin work entry of the analysis; one fixed table of 41 per record.
struct PinEntry {
    std::uint8_t linkCount;
    std::uint8_t grouped;                  // 1: member of an earlier pin's group, gets no text of its own
    std::uint8_t nextInGroup;              // index of the next member, 0 for none
    std::uint8_t links[kLinkGroupCount];   // end-B pins reached, ascending, 1-based; n+1 is the end-B ground line
};

ResultRow buildResultRow(const ResultRecord& record, int slot);

// Whether the row's wiring text names exactly the links the tester found. The
// text writes a group of end-A lines once with the first one's end-B lines, so
// a member that reaches other lines than the first (same count, same first
// end-B line) is shown wrong: then false. True for empty and damaged records.
bool rowTextShowsEveryLink(const ResultRecord& record);

// A test's number as the ID column shows it: "001" to "100".
std::string testNumberText(int testNumber);

}   // namespace zepa
