#pragma once
// Shared pieces of the device tests: a tester emulator on a real pty served
// from a thread, a port finder that hands out that pty, and event-loop waits.

#include "device/discovery.h"
#include "emulator/pty_tester_emulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace zepa::test {

// The watchdog of tests whose subject it is not. On a loaded machine the
// kernel may hold a pty's bytes back for seconds before the client can read
// them, which the tester's 3 s would rightly call a timeout.
inline constexpr int kPatientWatchdogMs = 15000;

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
template <typename Predicate>
bool waitFor(Predicate done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    return done();
}

// Lets the event loop run for a while (deliveries that should not come).
inline void pumpEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

inline std::unique_ptr<PtyTesterEmulator> startEmulator(EmulatorConfig config)
{
    auto emulator = std::make_unique<PtyTesterEmulator>(std::move(config));
    std::string error;
    if (!emulator->open(error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    emulator->start();
    return emulator;
}

// Discovery that always finds the given device (or nothing).
class FixedPortFinder final : public PortFinder {
public:
    explicit FixedPortFinder(std::string device) : device_(std::move(device)) {}
    bool findDevice(PortId& port) override
    {
        ++runs;
        if (device_.empty())
            return false;
        port = PortId{0, device_};
        return true;
    }
    int runs = 0;

private:
    std::string device_;
};

}   // namespace zepa::test
