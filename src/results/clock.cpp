/*
 * Answers with the system clock's seconds unless a pinned time is stored.
 */
#include "results/clock.h"

#include <atomic>
#include <chrono>

namespace zepa {
namespace {
// Marks "not pinned", so this one value cannot itself be pinned.
constexpr std::int64_t kRealClock = INT64_MIN;
std::atomic<std::int64_t> fixedTime{kRealClock};
}   // namespace

std::int64_t nowSeconds()
{
    // Loaded once, so the value tested is the value returned.
    const std::int64_t fixed = fixedTime.load();
    if (fixed != kRealClock)
        return fixed;
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void setFixedTime(std::optional<std::int64_t> seconds)
{
    fixedTime.store(seconds.value_or(kRealClock));
}

}   // namespace zepa
