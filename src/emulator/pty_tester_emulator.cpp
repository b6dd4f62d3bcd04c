#include "emulator/pty_tester_emulator.h"

#include "device/upload_protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zepa {

namespace {

constexpr int kPollMs = 5;
constexpr std::size_t kNeverSilentChunk = 256;   // each pass of a line that never falls silent
// Written bytes reach the client's input queue a moment later, from kernel
// work that on a loaded machine may wait its turn for seconds. A poll of the
// slave first waits for that work, so it never mistakes bytes still on their
// way for a queue read empty. A read just as the work ends sets off more
// work for the bytes that did not fit: only a second empty poll settles it.
constexpr auto kSecondLookAfter = std::chrono::milliseconds(10);
// A client that reads nothing for this long is not coming back for the bytes.
constexpr auto kClientReadLimit = std::chrono::seconds(10);

}   // namespace

PtyTesterEmulator::PtyTesterEmulator(EmulatorConfig config) : config_(std::move(config)) {}

PtyTesterEmulator::~PtyTesterEmulator()
{
    stop();
    if (master_ >= 0)
        ::close(master_);
    if (slaveHold_ >= 0)
        ::close(slaveHold_);
}

bool PtyTesterEmulator::open(std::string& error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error = "cannot name the pseudo-terminal";
        return false;
    }
    slavePath_ = name;
    // Raw before the client opens it: echo and line editing would mangle the bytes.
    slaveHold_ = ::open(name, O_RDWR | O_NOCTTY);
    termios settings{};
    if (slaveHold_ < 0 || ::tcgetattr(slaveHold_, &settings) != 0) {
        error = "cannot set up " + slavePath_;
        return false;
    }
    ::cfmakeraw(&settings);
    ::tcsetattr(slaveHold_, TCSANOW, &settings);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyTesterEmulator::start()
{
    writeNoise(config_.faults.noise);
    thread_ = std::thread([this] { run(); });
}

void PtyTesterEmulator::sendNoise(std::size_t bytes)
{
    noiseOrdered_ = bytes;
    while (noiseOrdered_.load() != 0 && !stopping_ && !hungUp_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool PtyTesterEmulator::holdClientOutput(bool held)
{
    return ::tcflow(slaveHold_, held ? TCOOFF : TCOON) == 0;
}

void PtyTesterEmulator::writeNoise(std::size_t bytes)
{
    if (bytes == 0)
        return;
    const std::vector<std::uint8_t> noise(bytes, 0x5A);
    writeAll(noise.data(), noise.size());
}

void PtyTesterEmulator::stop()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

std::chrono::steady_clock::time_point PtyTesterEmulator::lastReplyByteAt() const
{
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastByteAt_.load()));
}

void PtyTesterEmulator::run()
{
    std::vector<std::uint8_t> pending;
    const auto frame = kUploadRequestFrame;
    while (!stopping_ && !hungUp_) {
        if (const std::size_t ordered = noiseOrdered_.load()) {
            writeNoise(ordered);
            noiseOrdered_ = 0;
        }
        if (config_.faults.neverSilent)
            writeNoise(kNeverSilentChunk);
        pollfd readable{master_, POLLIN, 0};
        if (::poll(&readable, 1, kPollMs) <= 0 || !(readable.revents & POLLIN))
            continue;
        drainInput(pending);
        const auto found = std::search(pending.begin(), pending.end(), frame.begin(), frame.end());
        if (found == pending.end()) {
            // Keep only a tail that may begin a frame.
            if (pending.size() > frame.size())
                pending.erase(pending.begin(), pending.end() - std::ptrdiff_t(frame.size() - 1));
            continue;
        }
        pending.erase(pending.begin(), found + std::ptrdiff_t(frame.size()));
        ++requests_;
        // A tester that went wrong once finishes what it started, then answers soundly.
        const ReplyFaults faults = config_.faults.firstReplyOnly && requests_ > 1 ? ReplyFaults{} : config_.faults;
        if (!faults.noReply)
            serveReply(faults);
        pending.clear();   // requests that came during the reply are not answered
    }
}

void PtyTesterEmulator::drainInput(std::vector<std::uint8_t>& pending)
{
    std::uint8_t chunk[512];
    for (;;) {
        const ssize_t got = ::read(master_, chunk, sizeof chunk);
        if (got <= 0)
            return;
        pending.insert(pending.end(), chunk, chunk + got);
    }
}

void PtyTesterEmulator::serveReply(const ReplyFaults& faults)
{
    const std::vector<std::uint8_t> reply = buildReply(config_.set, faults);
    std::size_t total = reply.size();
    if (faults.stopAfter)
        total = std::min(total, *faults.stopAfter);
    if (faults.hangUpAfter)
        total = std::min(total, *faults.hangUpAfter);

    auto start = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    bool paused = false;
    while (!stopping_) {
        if (faults.pauseAt && !paused && sent == *faults.pauseAt) {
            paused = true;   // also right before a hang-up or the end of a cut reply
            // The pause is the silence the client sees: it begins once the client
            // has read what came before it, however late a busy client reads
            // (before the reply, once the request is in).
            const auto pauseBegan = std::chrono::steady_clock::now();
            pausing_ = true;
            const bool resumed = pause(sent > 0, std::chrono::milliseconds(faults.pauseMs));
            pausing_ = false;
            if (!resumed)
                return;
            start += std::chrono::steady_clock::now() - pauseBegan;   // the pacing resumes where it stopped
            continue;
        }
        if (sent >= total)
            break;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::size_t due = bytesDue(config_.bytesPerSecond, elapsed, total);
        if (faults.pauseAt && !paused && sent < *faults.pauseAt)
            due = std::min(due, *faults.pauseAt);
        if (due > sent) {
            // Counted before the write: whoever reads a byte finds it counted.
            replyBytes_ += due - sent;
            if (!writeAll(reply.data() + sent, due - sent))
                return;
            sent = due;
            lastByteAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
        } else {
            sleepFor(std::chrono::milliseconds(2));
        }
    }
    if (faults.hangUpAfter && sent == total) {
        hangUp();
        return;
    }
    if (!stopping_)
        writeNoise(faults.noise);   // the idle line again: the client must discard it before its next request
}

bool PtyTesterEmulator::writeAll(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        if (stopping_)
            return false;
        const ssize_t done = ::write(master_, data, size);
        if (done > 0) {
            data += done;
            size -= std::size_t(done);
            continue;
        }
        if (done < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd writable{master_, POLLOUT, 0};   // the client's input queue is full: wait for its read
        ::poll(&writable, 1, kPollMs);
    }
    return true;
}

bool PtyTesterEmulator::sleepFor(std::chrono::milliseconds duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_)
            return false;
        std::this_thread::sleep_for(std::min(duration, std::chrono::milliseconds(5)));
    }
    return !stopping_;
}

bool PtyTesterEmulator::pause(bool afterBytes, std::chrono::milliseconds length)
{
    auto silentSince = std::chrono::steady_clock::now();
    if (afterBytes) {
        const auto read = clientReadAt();
        if (!read)
            return false;
        silentSince = *read;
    }
    const auto left = silentSince + length - std::chrono::steady_clock::now();
    return sleepFor(std::chrono::ceil<std::chrono::milliseconds>(left));
}

std::optional<std::chrono::steady_clock::time_point> PtyTesterEmulator::clientReadAt()
{
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    std::optional<Clock::time_point> emptySince;
    while (!stopping_) {
        pollfd queue{slaveHold_, POLLIN, 0};
        if (::poll(&queue, 1, 0) < 0 || (queue.revents & (POLLERR | POLLNVAL)))
            return Clock::now();   // no queue to look at: nothing to wait for
        const auto now = Clock::now();
        if (queue.revents & POLLIN)
            emptySince.reset();
        else if (!emptySince)
            emptySince = now;
        else if (now - *emptySince >= kSecondLookAfter)
            return emptySince;
        if (now - began >= kClientReadLimit)
            return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

void PtyTesterEmulator::hangUp()
{
    // Closing every descriptor of the master side hangs the line up for the client.
    ::close(master_);
    master_ = -1;
    ::close(slaveHold_);
    slaveHold_ = -1;
    hungUp_ = true;
}

}   // namespace zepa
