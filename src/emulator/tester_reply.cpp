/*
 * Builds the bytes a simulated tester sends, makes result sets to fill them, and works out how
 * many of them a line has carried by a given moment. A reply runs as count byte, raw records, then
 * surplus; a corrupted record is a changed copy, so the caller's set stays intact. The functions
 * here keep no state between calls.
 */
#include "emulator/tester_reply.h"

#include <algorithm>
#include <cmath>

namespace zepa {

std::vector<std::uint8_t> buildReply(const ResultSet& set, const ReplyFaults& faults)
{
    const int count = faults.countOverride.value_or(std::min<int>(set.count, kRecordSlots));
    std::vector<std::uint8_t> reply;
    reply.reserve(1 + kRecordSize * std::size_t(count) + faults.surplus);
    reply.push_back(std::uint8_t(count));
    for (int slot = 0; slot < count; ++slot) {
        ResultRecord record{};
        if (slot < kRecordSlots)
            record = set.records[slot];
        if (faults.corruptRecord == slot)
            record.groups[0].linkMap[0] ^= 0x01;   // the checksum no longer matches
        const auto bytes = bytesOf(record);
        reply.insert(reply.end(), bytes.begin(), bytes.end());
    }
    reply.insert(reply.end(), faults.surplus, std::uint8_t{0xEE});
    return reply;
}

ResultSet generateResultSet(int count)
{
    ResultSet set{};
    set.count = std::uint8_t(std::clamp(count, 0, kRecordSlots));
    for (int slot = 0; slot < set.count; ++slot) {
        ResultRecord& record = set.records[slot];
        const int pins = 1 + (slot * 7) % kMaxPins;
        record.pinCount = std::uint8_t(pins);
        for (int pin = 0; pin < pins; ++pin) {
            // With 8 pins in slot 1, pin 7 wraps to end 0; an end of 10 sets bit 2 of byte 1.
            const int endB = (pin + slot) % pins;   // a shifted straight cable
            record.groups[pin].linkMap[endB / 8] |= std::uint8_t(1u << (endB % 8));
        }
        record.groups[kGroundGroup].groundLink = std::uint8_t(slot % 2);
        record.spare = std::uint8_t(slot);
        // Comes last, so that the sum is taken from the finished record.
        record.checksum = computeChecksum(record);
    }
    return set;
}

std::size_t bytesDue(double bytesPerSecond, double elapsedSeconds, std::size_t total)
{
    if (bytesPerSecond <= 0)
        return total;
    const double due = std::floor(bytesPerSecond * std::max(0.0, elapsedSeconds));
    // Compared as doubles before the cast, so a huge product is capped, not converted; 3840 bytes
    // per second for 0.01 s gives 38.
    return due >= double(total) ? total : std::size_t(due);
}

}   // namespace zepa
