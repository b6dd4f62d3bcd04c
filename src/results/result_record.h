#pragma once
// The tester's stored results as the exact bytes that travel to and from the
// tester and the result file. Every field is one unsigned byte, so the structs
// below are their own wire format: no byte order, no padding.

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace zepa {

inline constexpr int kLinkGroupCount = 41;   // 40 end-A pins + the end-A ground line
inline constexpr int kGroundGroup = 40;      // group that always describes the end-A ground line
inline constexpr int kMaxPins = 40;
inline constexpr int kRecordSlots = 100;
inline constexpr std::uint8_t kEmptyPinCount = 0;
inline constexpr std::uint8_t kDamagedPinCount = 255;

struct LinkGroup {
    std::uint8_t linkMap[5];   // end-B pin k+1 is bit k%8 of byte k/8
    std::uint8_t groundLink;   // 1: reaches the end-B ground line; any other value: not
};

struct ResultRecord {
    std::uint8_t pinCount;   // 0 empty, 1..40 pins, 41..254 read as 40, 255 damaged
    LinkGroup groups[kLinkGroupCount];
    std::uint8_t checksum;   // 8-bit sum of bytes 1..246
    std::uint8_t spare;      // carried, never interpreted
};

struct ResultSet {
    std::uint8_t count;   // slots in use, 0..100
    ResultRecord records[kRecordSlots];
};

static_assert(sizeof(LinkGroup) == 6 && alignof(LinkGroup) == 1);
static_assert(sizeof(ResultRecord) == 249 && alignof(ResultRecord) == 1);
static_assert(sizeof(ResultSet) == 24901 && alignof(ResultSet) == 1);
static_assert(offsetof(ResultRecord, checksum) == 247 && offsetof(ResultRecord, spare) == 248);
static_assert(offsetof(ResultSet, records) == 1);
static_assert(std::is_trivially_copyable_v<ResultSet> && std::is_standard_layout_v<ResultSet>);

inline constexpr std::size_t kRecordSize = sizeof(ResultRecord);
inline constexpr std::size_t kResultSetSize = sizeof(ResultSet);

// Raw byte views, for copying to and from the wire and files.
inline std::span<std::uint8_t, kResultSetSize> bytesOf(ResultSet& set)
{
    return std::span<std::uint8_t, kResultSetSize>(reinterpret_cast<std::uint8_t*>(&set), kResultSetSize);
}
inline std::span<const std::uint8_t, kResultSetSize> bytesOf(const ResultSet& set)
{
    return std::span<const std::uint8_t, kResultSetSize>(reinterpret_cast<const std::uint8_t*>(&set), kResultSetSize);
}
inline std::span<std::uint8_t, kRecordSize> bytesOf(ResultRecord& record)
{
    return std::span<std::uint8_t, kRecordSize>(reinterpret_cast<std::uint8_t*>(&record), kRecordSize);
}
inline std::span<const std::uint8_t, kRecordSize> bytesOf(const ResultRecord& record)
{
    return std::span<const std::uint8_t, kRecordSize>(reinterpret_cast<const std::uint8_t*>(&record), kRecordSize);
}

// Whether end-B pin `endBPin` (1..40) is set in group `group`'s link map.
constexpr bool isLinked(const ResultRecord& record, int group, int endBPin)
{
    const int k = endBPin - 1;
    return (record.groups[group].linkMap[k / 8] >> (k % 8)) & 1u;
}

// Whether group `group` reaches the end-B ground line: only the value 1 counts.
constexpr bool hasGroundLink(const ResultRecord& record, int group)
{
    return record.groups[group].groundLink == 1;
}

// The 8-bit sum of bytes 1..246 that a record's checksum byte must equal.
std::uint8_t computeChecksum(const ResultRecord& record);

// Marks every non-empty record in slots 0..count-1 whose checksum fails with
// pin count 255. Slots at or beyond count are never looked at.
void verifyChecksums(ResultSet& set);

}   // namespace zepa
