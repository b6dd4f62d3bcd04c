#pragma once
// Before a request the tester may still be sending the rest of an earlier
// reply: it stalled past the watchdog and went on, or its count was refused.
// A request written into that stream is not answered, and the remainder would
// be read as the new reply. So the link discards what arrives until the line
// has been quiet for a while, and gives up on a line that never falls silent.

#include "device/upload_protocol.h"

#include <cstddef>
#include <cstdint>

namespace zepa {

// How often the link looks at the line while it waits for quiet.
inline constexpr int kQuietPollMs = 10;
// A line found quiet at once needs only a short look: a talking tester sends
// a byte every 0.26 ms, and a USB bridge passes them on every few ms.
inline constexpr int kQuietLineMs = 40;
// A line that has just been talking must stay quiet for three receive cycles
// before the tester is taken to have finished.
inline constexpr int kQuietAfterTalkMs = 3 * kReceiveCycleMs;
// The longest reply a count byte can announce, in bytes and on the line: no
// remainder of a reply outlasts it. A line still talking after as many bytes,
// or after as long and the quiet that follows it, never falls silent.
inline constexpr std::size_t kLongestReplyBytes = replySize(255);
inline constexpr int kLongestReplyMs = int(kLongestReplyBytes * 1000 / kLineBytesPerSecond);
inline constexpr int kQuietLineLimitMs = kLongestReplyMs + kQuietAfterTalkMs + kReceiveCycleMs;

class QuietLineWatch {
public:
    enum class Verdict {
        Wait,         // look again after kQuietPollMs
        Quiet,        // the request may go out
        NeverQuiet,   // the line talked past every bound: a receive error
    };

    explicit QuietLineWatch(std::int64_t startMs) : startMs_(startMs), lastByteMs_(startMs) {}

    // One look at the line: `discarded` bytes were found and dropped at `nowMs`.
    Verdict look(std::size_t discarded, std::int64_t nowMs);

    std::size_t discarded() const { return discarded_; }

private:
    std::int64_t startMs_;
    std::int64_t lastByteMs_;
    std::size_t discarded_ = 0;
};

}   // namespace zepa
