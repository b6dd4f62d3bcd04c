/*
 * A thread of its own cuts off a socket call that outlasts its time limit. watch() arms it with a
 * duplicated descriptor and a deadline; when that passes, run() shuts the connection down, which
 * also ends a call blocked on the caller's descriptor. stop() disarms it, and fired() tells
 * whether the time ran out until the next watch(). One mutex guards all this state.
 */
#include "archive/server_watchdog.h"

#include <sys/socket.h>
#include <unistd.h>

ServerWatchdog::ServerWatchdog() : thread_([this] { run(); }) {}

ServerWatchdog::~ServerWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    stop();
}

ServerWatchdog::Watch ServerWatchdog::watch(int socket, std::chrono::milliseconds limit)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        fired_ = false;
        // Our own descriptor of the socket: libpq may close its own on an
        // error while the call runs, and the number may then name another file.
        socket_ = socket < 0 ? -1 : ::dup(socket);
        deadline_ = std::chrono::steady_clock::now() + limit;
    }
    wake_.notify_one();
    return Watch(*this);
}

bool ServerWatchdog::fired() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
}

void ServerWatchdog::stop()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

void ServerWatchdog::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (socket_ < 0 || fired_) {
            wake_.wait(lock);
            continue;
        }
        // stop() does not wake this wait, and a later watch() may move the deadline, so a timeout
        // counts only if the deadline now set has passed.
        if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && socket_ >= 0 && !fired_
            && std::chrono::steady_clock::now() >= deadline_) {
            ::shutdown(socket_, SHUT_RDWR);
            fired_ = true;
        }
    }
}
