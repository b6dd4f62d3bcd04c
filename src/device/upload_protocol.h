#pragma once
// The tester's upload exchange: the PC sends a three-byte request frame, the
// tester answers with a count byte and that many 249-byte records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zepa {

inline constexpr std::uint8_t kUploadCommand = 1;
inline constexpr std::array<std::uint8_t, 3> kUploadRequestFrame{0x2A, 0x00, 0x3A};

inline constexpr int kLineBaudRate = 38400;        // 8N1
inline constexpr int kLineBytesPerSecond = 3840;   // 10 bits a byte on the line
inline constexpr int kReceiveCycleMs = 100;
inline constexpr int kWatchdogMs = 3000;

// The frame of a command; empty for a command the tester does not know.
std::span<const std::uint8_t> requestFrame(std::uint8_t command);

// Bytes of a whole reply carrying `count` records.
constexpr std::size_t replySize(int count)
{
    return 1 + 249 * std::size_t(count);
}

// The longest a whole reply of `count` records may take from its request:
// three times its time at the line's rate, with the watchdog's period on top.
// Every byte restarts the watchdog, so without this bound a line that sends a
// byte now and then would keep an upload going for hours.
constexpr std::int64_t replyBoundMs(int count, int watchdogMs)
{
    return std::int64_t(3 * replySize(count) * 1000 / kLineBytesPerSecond) + watchdogMs;
}

}   // namespace zepa
