#pragma once
// Builds result records for tests and benchmarks by naming the cable's wiring:
//   RecordBuilder().pins(8).straight().groundsJoined().build()
// Pins are numbered from 1 as the user sees them. The builder writes the link
// bytes itself (end-B pin b is bit (b-1)%8 of map byte (b-1)/8), so a test built
// with it does not lean on the accessors it checks.

#include "results/result_record.h"

#include <cstdint>

namespace zepa::test {

class RecordBuilder {
public:
    RecordBuilder& pins(int count)
    {
        record_.pinCount = std::uint8_t(count);
        return *this;
    }
    // End-A pin `a` reaches end-B pin `b`.
    RecordBuilder& link(int a, int b) { return setBit(a - 1, b); }
    // Every pin 1..n reaches the same end-B pin (n: the pin count, at most 40).
    RecordBuilder& straight()
    {
        for (int pin = 1; pin <= interpretedPins(); ++pin)
            link(pin, pin);
        return *this;
    }
    // End-A pin `a` reaches the end-B ground line.
    RecordBuilder& toGroundB(int a)
    {
        record_.groups[a - 1].groundLink = 1;
        return *this;
    }
    // The end-A ground line reaches end-B pin `b`.
    RecordBuilder& groundALink(int b) { return setBit(kGroundGroup, b); }
    // The two ground lines are connected.
    RecordBuilder& groundsJoined()
    {
        record_.groups[kGroundGroup].groundLink = 1;
        return *this;
    }
    // Any byte of the 249, by its offset in the record.
    RecordBuilder& byte(int offset, std::uint8_t value)
    {
        bytesOf(record_)[std::size_t(offset)] = value;
        return *this;
    }
    // Sets the checksum byte to the 8-bit sum of bytes 1..246, worked out here.
    RecordBuilder& sealed()
    {
        std::uint8_t sum = 0;
        for (int offset = 1; offset <= 246; ++offset)
            sum = std::uint8_t(sum + bytesOf(record_)[std::size_t(offset)]);
        record_.checksum = sum;
        return *this;
    }

    ResultRecord build() const { return record_; }
    operator ResultRecord() const { return record_; }

private:
    int interpretedPins() const { return record_.pinCount > kMaxPins ? kMaxPins : record_.pinCount; }

    RecordBuilder& setBit(int group, int b)
    {
        const int k = b - 1;
        record_.groups[group].linkMap[k / 8] = std::uint8_t(record_.groups[group].linkMap[k / 8] | (1u << (k % 8)));
        return *this;
    }

    ResultRecord record_{};
};

// Every pin and the end-A ground line reach every end-B pin and the end-B ground line.
inline RecordBuilder allJoined40()
{
    RecordBuilder builder = RecordBuilder().pins(40);
    for (int a = 1; a <= 40; ++a) {
        for (int b = 1; b <= 40; ++b)
            builder.link(a, b);
        builder.toGroundB(a);
    }
    for (int b = 1; b <= 40; ++b)
        builder.groundALink(b);
    return builder.groundsJoined();
}

}   // namespace zepa::test
