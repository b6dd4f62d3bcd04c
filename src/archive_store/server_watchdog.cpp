#include "archive_store/server_watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

}   // namespace

ServerWatchdog::ServerWatchdog()
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead_ = ends[0];
        wakeWrite_ = ends[1];
    }
    thread_ = std::thread([this] { run(); });
}

ServerWatchdog::~ServerWatchdog()
{
    stopping_ = true;
    nudge();
    thread_.join();
    stop();
    for (const int end : {wakeRead_, wakeWrite_})
        if (end >= 0)
            ::close(end);
}

ServerWatchdog::Watch ServerWatchdog::watch(int socket, std::chrono::milliseconds limit)
{
    stop();
    fired_ = false;
    deadline_ = (Clock::now() + limit).time_since_epoch().count();
    // Our own descriptor of the socket: libpq may close its own on an
    // error while the call runs, and the number may then name another file.
    socket_ = socket < 0 ? -1 : ::dup(socket);
    nudge();
    return Watch(*this);
}

bool ServerWatchdog::fired() const
{
    return fired_;
}

void ServerWatchdog::stop()
{
    const std::lock_guard<std::mutex> lock(socketMutex_);
    const int socket = socket_.exchange(-1);
    if (socket >= 0)
        ::close(socket);
}

void ServerWatchdog::nudge()
{
    const char byte = 1;
    // A full pipe has a wake-up in it already.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
}

void ServerWatchdog::run()
{
    while (!stopping_) {
        int waitMs = -1;   // nothing watched: until nudged
        if (socket_ >= 0 && !fired_) {
            const auto left = Clock::duration(deadline_.load()) - Clock::now().time_since_epoch();
            if (left <= Clock::duration::zero()) {
                const std::lock_guard<std::mutex> lock(socketMutex_);
                if (const int socket = socket_; socket >= 0) {
                    ::shutdown(socket, SHUT_RDWR);
                    fired_ = true;
                }
                continue;
            }
            waitMs = int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        // Without its pipe the thread still keeps time, a little at a time.
        if (wakeRead_ < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs < 0 || waitMs > 50 ? 50 : waitMs));
            continue;
        }
        pollfd wake{wakeRead_, POLLIN, 0};
        if (::poll(&wake, 1, waitMs) > 0) {
            char drained[64];
            while (::read(wakeRead_, drained, sizeof drained) > 0) {
            }
        }
    }
}
