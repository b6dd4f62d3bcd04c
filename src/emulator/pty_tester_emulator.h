#pragma once
// A tester on a pseudo-terminal: the client opens the slave as its serial
// port; the emulator answers every request frame with the reply of its result
// set, paced like the real line (3840 bytes per second) unless told otherwise.
// POSIX only, no Qt: it runs as its own program or on a thread of a test.

#include "emulator/tester_reply.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zepa {

struct EmulatorConfig {
    ResultSet set{};
    ReplyFaults faults;
    double bytesPerSecond = 3840;   // 0: as fast as the pty takes them
};

class PtyTesterEmulator {
public:
    explicit PtyTesterEmulator(EmulatorConfig config);
    ~PtyTesterEmulator();
    PtyTesterEmulator(const PtyTesterEmulator&) = delete;
    PtyTesterEmulator& operator=(const PtyTesterEmulator&) = delete;

    // Opens the pty and puts its slave in raw mode; false with `error` set on failure.
    bool open(std::string& error);
    // The device the client opens, e.g. /dev/pts/3.
    const std::string& slavePath() const { return slavePath_; }

    // Serves requests until stop() or a hang-up; run() on the caller's thread,
    // start() on a thread of its own. start() first puts the configured idle
    // noise on the line, so it is there before anything the caller does next.
    void run();
    void start();
    void stop();

    // Puts `bytes` of noise on the idle line from the emulator's thread and
    // returns once they are written: they then wait in the client's input
    // queue, ahead of its next request.
    void sendNoise(std::size_t bytes);

    // Holds back, and lets go again, what the client writes to the line, as a
    // tester that keeps its flow control shut: the client's writes wait meanwhile.
    // True when the line took the order.
    bool holdClientOutput(bool held);

    // What the client has been given so far (a reply byte counts from the
    // moment it is handed to the line).
    std::size_t requestsSeen() const { return requests_.load(); }
    std::size_t replyBytesSent() const { return replyBytes_.load(); }
    bool hungUp() const { return hungUp_.load(); }
    // Whether the tester is inside the pause of its reply.
    bool pausing() const { return pausing_.load(); }
    // When the last reply byte was written (steady clock).
    std::chrono::steady_clock::time_point lastReplyByteAt() const;

private:
    void serveReply(const ReplyFaults& faults);
    bool writeAll(const std::uint8_t* data, std::size_t size);
    bool sleepFor(std::chrono::milliseconds duration);   // false when stopped
    // The silence of a pause, timed from the client's read of the bytes before
    // it (`afterBytes`) or from now; false when stopped.
    bool pause(bool afterBytes, std::chrono::milliseconds length);
    // Waits until the client has read everything written so far; when that
    // was seen, or nothing when stopped.
    std::optional<std::chrono::steady_clock::time_point> clientReadAt();
    void hangUp();
    void drainInput(std::vector<std::uint8_t>& pending);
    void writeNoise(std::size_t bytes);

    EmulatorConfig config_;
    int master_ = -1;
    int slaveHold_ = -1;   // keeps the raw settings while no client has the slave open
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<bool> pausing_{false};
    std::atomic<std::size_t> requests_{0};
    std::atomic<std::size_t> replyBytes_{0};
    std::atomic<std::chrono::steady_clock::rep> lastByteAt_{0};
    std::atomic<std::size_t> noiseOrdered_{0};   // sendNoise's bytes, taken by the emulator's thread
};

}   // namespace zepa
