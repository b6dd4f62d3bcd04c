#pragma once
// CCommLink: the serial connection to the tester. One worker thread per
// connection owns the port: it writes the request frame and collects the
// reply every 100 ms. Refusals, progress and completion reach the owner on the
// user-interface thread, and the worker waits while the owner handles them.

#include "device/discovery.h"
#include "device/port_id.h"
#include "device/upload_protocol.h"
#include "device/upload_receiver.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QSerialPort;
class QThread;

// The side that receives the link's messages and holds its watchdog timer;
// every call comes on the owner's (user-interface) thread.
class CommLinkOwner {
public:
    virtual ~CommLinkOwner() = default;
    virtual void commError(int code) = 0;                             // the request failed (device_texts.h codes)
    virtual void commProgress(int value) = 0;                         // records received so far, in steps
    virtual void commComplete(const zepa::ResultSet& received) = 0;   // a whole, checked result set
    // The link's own failure messages (port number, open, settings).
    virtual void linkMessage(const QString& text) = 0;
    // The receive watchdog: (re)start with a period, stop.
    virtual void startWatchdog(int periodMs) = 0;
    virtual void stopWatchdog() = 0;
};

class CCommLink {
public:
    // Must be constructed on the owner's thread.
    CCommLink();
    ~CCommLink();   // stops the worker
    CCommLink(const CCommLink&) = delete;
    CCommLink& operator=(const CCommLink&) = delete;

    // Stores the owner and finds the tester's port; true when one counted.
    bool findDevice(CommLinkOwner* owner, zepa::PortFinder& finder);
    // A known port instead of discovery (zepa-cli --port).
    void setDevice(CommLinkOwner* owner, const zepa::PortId& port);
    const zepa::PortId& port() const { return port_; }

    // Opens and configures the port and starts the worker; on failure the
    // owner has been shown the link's message and there is no worker.
    bool connect();
    // Asks for the upload (command 1); refusals come back at once as commError.
    bool request(std::uint8_t command);
    // 0 ends the request being served; the worker's receive loop ends within
    // one cycle without completion.
    void setBusy(int value);
    // The receive watchdog fired: ends the request being served and returns
    // true, or returns false when the worker ended it first (its completion or
    // error report is then on the way, and no timeout may be shown). The one
    // rule for the window and the command line.
    bool expireRequest();
    // Ends the worker and waits for it, so the port is closed on return. A
    // worker stuck beyond the bound is left running (and never destroyed):
    // connect then refuses with the port's message.
    void stop();
    void setStopBound(std::chrono::milliseconds bound) { stopBound_ = bound; }

    // The step that puts the opened port at 38400 baud 8N1; false when the port
    // refuses a setting. A driver that refuses them can be stood in for here;
    // the next connect uses it.
    using LineSetup = std::function<bool(QSerialPort&)>;
    static bool setUpLine(QSerialPort& port);
    void setLineSetup(LineSetup setup) { lineSetup_ = std::move(setup); }

    // The watchdog period of the requests from here on: the tester's 3 s
    // unless a test whose subject is not the watchdog gives a loaded machine's
    // line more time.
    void setWatchdogPeriod(int periodMs) { timeoutMs_ = periodMs; }

    bool hasWorker() const;
    bool busy() const;
    int timeoutMs() const { return timeoutMs_; }
    // Whether the worker stands still until this thread takes its report
    // (tests act at that moment: a watchdog that fires just then).
    bool reportWaiting() const;

private:
    enum class OpenState { Pending, Open, Failed };
    struct Request {
        std::uint8_t command;
        std::uint64_t id;
    };
    struct Delivery;
    class OwnerCallTarget;

    enum class LineState { Quiet, NeverQuiet, Ended };
    enum class RequestEnd { Ended, Complete, Error };   // Ended: by the owner or stop, nothing to report

    void workerMain(const QString& portName, const LineSetup& setUp, std::uint64_t generation);
    void serveRequest(QSerialPort& port, Request request, std::uint64_t generation);
    // Discards what the tester is still sending until the line falls quiet.
    LineState waitForQuietLine(QSerialPort& port, const Request& request, std::uint64_t generation);
    bool writeRequest(QSerialPort& port, std::uint8_t command);
    RequestEnd receiveReply(QSerialPort& port, const Request& request, std::uint64_t generation);
    // Whether the request was ended by the owner or by stop; mutex_ held.
    bool requestEnded(const Request& request, std::uint64_t generation) const;
    void reportOpen(OpenState state, const QString& message, const std::string& openFailureReason = {});
    // Waits (up to the stop bound) for a worker told to end, and drops it once ended.
    void releaseEndedWorker();
    // Runs `handler` on the owner's thread and waits for it, unless the link is
    // stopped meanwhile; stale deliveries of an earlier connection are dropped.
    // A progress report (`requestId` set) is dropped when its request has ended meanwhile.
    template <typename Handler>
    void deliver(std::uint64_t generation, Handler handler, std::uint64_t requestId = 0);
    void postWatchdog(std::uint64_t generation, std::uint64_t requestId, bool restart);
    // Queues a call for the owner's thread and wakes it; mutex_ held.
    void postLocked(std::function<void()> call);
    void runOwnerCalls();

    // Owner's thread only.
    CommLinkOwner* owner_ = nullptr;
    zepa::PortId port_;
    std::unique_ptr<OwnerCallTarget> target_;   // lives on the owner's thread: wakes it for ownerCalls_
    std::unique_ptr<QThread> thread_;
    int timeoutMs_ = zepa::kWatchdogMs;
    std::chrono::milliseconds stopBound_{5000};
    LineSetup lineSetup_ = setUpLine;

    // Shared with the worker, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Request> requests_;
    std::uint64_t activeRequest_ = 0;    // 0: not busy
    std::uint64_t lastRequestId_ = 0;
    std::uint64_t generation_ = 0;       // bumped by connect and stop
    bool quit_ = false;
    bool reportWaiting_ = false;
    std::deque<std::function<void()>> ownerCalls_;
    OpenState openState_ = OpenState::Pending;
    QString openMessage_;
    std::string openFailureReason_;   // why the port would not open (port_failure.h)

    // The worker's while it serves a request; the owner reads it only during
    // the completion delivery, while the worker waits.
    zepa::UploadReceiver receiver_;
};
