/*
 * Judges the line's silence from successive looks, testing for quiet before the limits.
 */
#include "device/quiet_line.h"

namespace zepa {

QuietLineWatch::Verdict QuietLineWatch::look(std::size_t discarded, std::int64_t nowMs)
{
    if (discarded > 0) {
        discarded_ += discarded;
        lastByteMs_ = nowMs;
    }
    // 40 ms suffice while nothing was dropped; after any byte it takes 300 ms.
    const int needed = discarded_ > 0 ? kQuietAfterTalkMs : kQuietLineMs;
    if (nowMs - lastByteMs_ >= needed)
        return Verdict::Quiet;
    if (discarded_ > kLongestReplyBytes || nowMs - startMs_ > kQuietLineLimitMs)
        return Verdict::NeverQuiet;
    return Verdict::Wait;
}

}   // namespace zepa
