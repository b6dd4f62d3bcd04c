#pragma once
// The tester's side of the upload exchange, for the tester emulator: the reply
// to a request frame, with the faults that tests inject.

#include "results/result_record.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zepa {

struct ReplyFaults {
    bool noReply = false;                     // requests go unanswered
    std::optional<std::size_t> stopAfter;     // the reply stops after this many bytes
    std::optional<std::size_t> hangUpAfter;   // the line hangs up after this many bytes
    std::optional<std::size_t> pauseAt;       // a pause before this byte of the reply
    int pauseMs = 0;
    std::optional<int> corruptRecord;   // this slot arrives with a failing checksum
    std::optional<int> countOverride;   // count byte sent instead of the set's (e.g. 150)
    std::size_t surplus = 0;            // bytes sent behind the reply
    std::size_t noise = 0;              // line noise sent while no request is served
    bool neverSilent = false;           // noise without end, from the start: no request gets through
    bool firstReplyOnly = false;        // the faults shape the first reply; later requests get sound ones
};

// The bytes the tester sends: the count byte and that many records. A count
// over 100 is followed by the set's slots and then empty records.
std::vector<std::uint8_t> buildReply(const ResultSet& set, const ReplyFaults& faults);

// A set of `count` sound records of varied wiring (checksums sealed).
ResultSet generateResultSet(int count);

// How many reply bytes a line of `bytesPerSecond` has carried after
// `elapsedSeconds` (everything when the rate is 0: no pacing).
std::size_t bytesDue(double bytesPerSecond, double elapsedSeconds, std::size_t total);

}   // namespace zepa
