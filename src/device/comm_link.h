#pragma once
// CCommLink: the serial connection to the tester. One worker thread per
// connection owns the port: it opens it, writes the request frame, collects
// the reply every 100 ms and keeps the receive watchdog. What it finds reaches
// the link's thread as queued signals; the worker never waits for whoever
// listens, and a report of a connection that was stopped meanwhile is dropped.

#include "device/discovery.h"
#include "device/port_id.h"
#include "device/upload_error.h"
#include "device/upload_protocol.h"
#include "device/upload_receiver.h"
#include "results/result_record.h"
#include "threads/thread_hand_over.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSerialPort;
class QThread;

class CCommLink final : public QObject {
    Q_OBJECT
public:
    // Lives on the thread that uses it (the user interface's); its signals come there.
    explicit CCommLink(QObject* parent = nullptr);
    ~CCommLink() override;   // stops the worker and waits for it
    CCommLink(const CCommLink&) = delete;
    CCommLink& operator=(const CCommLink&) = delete;

    // Finds the tester's port; true when one counted.
    bool findDevice(zepa::PortFinder& finder);
    // A port the user named instead of discovery (--port, a handed-over port).
    void setDevice(const zepa::PortId& port);
    const zepa::PortId& port() const { return port_; }

    // Starts a fresh worker that opens and sets up the port, and returns at
    // once: opened() or openFailed() follows. A port number that cannot be a
    // port, or an earlier worker that still holds the port, fails too.
    void connect();
    // Asks for the upload (command 1). Refused at once, with failed(NoWorker)
    // or failed(Busy) before it returns; otherwise the worker serves it and
    // reports progress and then completed or failed.
    bool request(std::uint8_t command);
    // Ends the worker and waits for it (up to the stop bound), so the port is
    // closed on return; reports still on their way are dropped. A worker stuck
    // beyond the bound is left running, never destroyed: connect then fails
    // with the port's message until it has ended.
    void stop();
    void setStopBound(std::chrono::milliseconds bound) { stopBound_ = bound; }

    // The watchdog's period for the next connection: the tester's 3 s unless
    // a test whose subject is not the watchdog gives a loaded machine's line
    // more time.
    void setWatchdogPeriod(int periodMs) { watchdogMs_ = periodMs; }
    int watchdogPeriod() const { return watchdogMs_; }

    // The step that puts the opened port at 38400 baud 8N1; false when the port
    // refuses a setting. A driver that refuses them can be stood in for here;
    // the next connect uses it.
    using LineSetup = std::function<bool(QSerialPort&)>;
    static bool setUpLine(QSerialPort& port);
    void setLineSetup(LineSetup setup) { lineSetup_ = std::move(setup); }

    // Points of the worker where a test may hold it (on the worker's thread),
    // so that a race is decided by the test; the next connect uses it.
    enum class WorkerPoint {
        ReportPosted,   // a completion or failure is queued for the link's thread
        Ending,         // the worker has closed the port and is about to end
    };
    using WorkerLatch = std::function<void(WorkerPoint)>;
    void setWorkerLatch(WorkerLatch latch) { latch_ = std::move(latch); }

    bool hasWorker() const;   // a worker runs (opening, idle or serving)
    bool busy() const;        // a request is being served

signals:
    void opened();
    // The link's own message: the port number, the open and why it failed, the settings.
    void openFailed(const QString& message);
    void progress(int value);                          // 0..19: records received so far, in twentieths
    void completed(const zepa::ResultSet& received);   // the whole reply, checksums checked
    void failed(zepa::UploadError error);

private:
    struct Request {
        std::uint8_t command;
        std::uint64_t id;
    };
    struct WorkerSettings {
        zepa::PortId port;
        QString portName;
        bool portWasFound;
        LineSetup setUp;
        WorkerLatch latch;
        int watchdogMs;
        std::uint64_t generation;
    };
    class Worker;
    enum class End { Stopped, Complete, Failed };

    void workerMain(const WorkerSettings& settings);
    void serveRequests(QSerialPort& port, const WorkerSettings& settings);
    // On this thread, once a worker reported that its port would not open: it is ending.
    void releaseFailedWorker();
    // Hands `emitIt` to this thread; it runs there unless the connection was
    // stopped meanwhile (its generation is then an old one).
    void post(std::uint64_t generation, std::function<void()> emitIt);
    bool stopped(std::uint64_t generation) const;   // mutex_ held
    // Waits (up to the stop bound) for a worker told to end, and drops it once ended.
    void releaseEndedWorker();

    // This thread's only.
    zepa::PortId port_;
    bool portWasFound_ = false;
    std::unique_ptr<QThread> thread_;
    int watchdogMs_ = zepa::kWatchdogMs;
    std::chrono::milliseconds stopBound_{5000};
    LineSetup lineSetup_ = setUpLine;
    WorkerLatch latch_;

    // Shared with the worker, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Request> requests_;
    std::uint64_t activeRequest_ = 0;   // 0: not busy
    std::uint64_t lastRequestId_ = 0;
    std::uint64_t generation_ = 0;   // bumped by connect and stop
    bool quit_ = false;

    // The worker's reports, on their way to this thread.
    ThreadHandOver reports_;

    // The worker's while it serves a request.
    zepa::UploadReceiver receiver_;
};
