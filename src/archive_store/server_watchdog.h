#pragma once
// A bound, kept on this side, on every call to an archive server. A frozen
// server (stopped, or its machine paused) still has its kernel acknowledge
// every packet: no TCP timeout fires, and the server runs no statement_timeout
// of its own, so a call would wait for ever. When a watched call outlasts its
// limit, its connection's socket is shut down: libpq, waiting on it, is woken
// with the connection ended, and the call returns at once with an error.
//
// (A cancel request would not do: libpq's PQcancel itself waits, without a
// bound, for the frozen server to close the cancel connection.)

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

class ServerWatchdog {
public:
    ServerWatchdog();
    ~ServerWatchdog();   // tells its thread to stop, and joins it
    ServerWatchdog(const ServerWatchdog&) = delete;
    ServerWatchdog& operator=(const ServerWatchdog&) = delete;

    // Watches the calls made on `socket` while the returned object lives (one
    // at a time). A socket that is not one (-1) is not watched.
    class Watch {
    public:
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        ~Watch() { watchdog_.stop(); }

    private:
        friend class ServerWatchdog;
        explicit Watch(ServerWatchdog& watchdog) : watchdog_(watchdog) {}
        ServerWatchdog& watchdog_;
    };
    [[nodiscard]] Watch watch(int socket, std::chrono::milliseconds limit);

    // Whether the last watched call ran out of time (and its connection was ended).
    bool fired() const;

private:
    void stop();
    void run();
    // Wakes the thread to look at what it watches again.
    void nudge();

    // Each field is an atomic of its own, so the thread reads them without a
    // lock; the lock only keeps the watched descriptor open while it is shut down.
    std::mutex socketMutex_;
    // The thread waits in poll() on this pipe, nudged when a watch starts or ends.
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> socket_{-1};   // our own duplicate of the watched socket; -1 when nothing is watched
    std::atomic<std::chrono::steady_clock::rep> deadline_{0};   // steady clock ticks
    std::atomic<bool> fired_{false};
    std::thread thread_;   // last: it starts once everything it reads is set
};
