#include "results/result_row.h"

#include "results/wiring_links.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace zepa {
namespace {

using PinTable = std::array<PinEntry, kLinkGroupCount>;

// The table of a record with pin count n: entry j holds pin j + 1's end-B lines
// (pins 1..n, then the end-B ground line as n + 1); the end-A ground line sits
// right after the last pin, at entry n, not at 40.
PinTable pinTableOf(const WiringMap& map)
{
    const int n = map.pinCount;
    PinTable table{};
    for (const WiringLink& link : map.links) {
        PinEntry& entry = table[std::size_t(link.endA == kGroundLine ? n : link.endA - 1)];
        entry.links[entry.linkCount++] = std::uint8_t(link.endB == kGroundLine ? n + 1 : link.endB);
    }
    return table;
}

// Joins entry j to the nearest earlier entry whose link list has the same size and
// the same first member. Only those two are compared, never the rest of the lists.
void joinGroup(PinTable& table, int j)
{
    PinEntry& entry = table[j];
    if (entry.linkCount == 0)
        return;
    for (int m = j - 1; m >= 0; --m) {
        if (table[m].linkCount == entry.linkCount && table[m].links[0] == entry.links[0]) {
            table[m].nextInGroup = std::uint8_t(j);
            entry.grouped = 1;
            return;
        }
    }
}

// Packs pieces into columns of at most 64 characters; a piece is never split.
class ColumnPacker {
public:
    explicit ColumnPacker(std::vector<std::string>& columns) : columns_(columns) {}

    void add(const char* piece, std::size_t length)
    {
        if (current_.size() + length > kWiringColumnWidth) {
            columns_.push_back(std::move(current_));
            current_.clear();
        }
        current_.append(piece, length);
    }

    void finish() { columns_.push_back(std::move(current_)); }

private:
    std::vector<std::string>& columns_;
    std::string current_;
};

// A pin piece: `prefix` ("  A", "-A" or "-B") and the pin number as two digits.
// Pin numbers are 1..40, so two digits always hold them.
template <std::size_t N>
void addPinPiece(ColumnPacker& packer, const char (&prefix)[N], int pin)
{
    char piece[N + 1];
    std::memcpy(piece, prefix, N - 1);
    piece[N - 1] = char('0' + pin / 10);
    piece[N] = char('0' + pin % 10);
    packer.add(piece, N + 1);
}

}   // namespace

bool rowTextShowsEveryLink(const ResultRecord& record)
{
    if (recordStateOf(record) != RecordState::Tested)
        return true;
    const WiringMap map = wiringMapOf(record);
    PinTable table = pinTableOf(map);
    for (int j = 0; j <= map.pinCount; ++j)
        joinGroup(table, j);
    // A group's text names its lead's end-B lines for every member: true only
    // when each member reaches exactly those.
    for (int m = 0; m <= map.pinCount; ++m) {
        const PinEntry& lead = table[std::size_t(m)];
        if (lead.grouped)
            continue;
        for (int k = lead.nextInGroup; k != 0; k = table[std::size_t(k)].nextInGroup) {
            const PinEntry& member = table[std::size_t(k)];
            if (member.linkCount != lead.linkCount
                || !std::equal(lead.links, lead.links + lead.linkCount, member.links))
                return false;
        }
    }
    return true;
}

std::string testNumberText(int testNumber)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", testNumber);
    return text;
}

ResultRow buildResultRow(const ResultRecord& record, int slot)
{
    ResultRow row;
    row.idText = testNumberText(slot + 1);

    switch (recordStateOf(record)) {
    case RecordState::Damaged:
        row.pinText = "(Error)";
        return row;
    case RecordState::Empty:
        row.pinText = "(Empty)";
        return row;
    case RecordState::Tested:
        break;
    }
    const WiringMap map = wiringMapOf(record);
    const int n = map.pinCount;
    char text[16];
    std::snprintf(text, sizeof text, "(%02dpin)", n);
    row.pinText = text;

    PinTable table = pinTableOf(map);
    for (int j = 0; j <= n; ++j)
        joinGroup(table, j);

    row.wiringTexts.reserve(8);
    ColumnPacker packer(row.wiringTexts);
    for (int m = 0; m <= n; ++m) {
        const PinEntry& lead = table[m];
        if (lead.grouped)
            continue;
        if (m == n)
            packer.add("  AGD", 5);
        else
            addPinPiece(packer, "  A", m + 1);
        for (int k = lead.nextInGroup; k != 0; k = table[k].nextInGroup) {
            if (k == n)
                packer.add("-AGD", 4);
            else
                addPinPiece(packer, "-A", k + 1);
        }
        for (int i = 0; i < lead.linkCount; ++i) {
            const int e = lead.links[i];
            if (e == n + 1)
                packer.add("-BGD", 4);
            else
                addPinPiece(packer, "-B", e);
        }
    }
    packer.finish();
    return row;
}

}   // namespace zepa
