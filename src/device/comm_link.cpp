#include "device/comm_link.h"

#include "device/device_texts.h"
#include "device/port_open_facts.h"
#include "device/quiet_line.h"
#include "device/upload_protocol.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWriteWaitMs = 1000;

QString qtText(const std::string& text)
{
    return QString::fromStdString(text);
}

// The system's name of the port: the device on Linux, COMn where ports are numbered.
QString systemPortName(const zepa::PortId& port)
{
    if (!port.deviceName.empty())
        return QString::fromStdString(port.deviceName);
    return QStringLiteral("COM%1").arg(port.number);
}

bool portNumberUsable(const zepa::PortId& port)
{
    return !port.deviceName.empty() || (port.number != 0 && port.number != zepa::kNoPortNumber);
}

// An unplugged bridge reports a resource error (and may close the port); a
// line hung up fails its reads (a terminal's read error is its device's I/O
// error). Either way nothing more will come from the tester.
bool portGone(const QSerialPort& port)
{
    return port.error() == QSerialPort::ResourceError || port.error() == QSerialPort::ReadError || !port.isOpen();
}

}   // namespace

// One request as the worker serves it: the quiet line, the frame, the reply,
// and the watchdog that every byte restarts, bounded for the whole reply.
class CCommLink::Worker {
public:
    Worker(CCommLink& link, QSerialPort& port, const WorkerSettings& settings, Request request)
        : link_(link), port_(port), settings_(settings), request_(request)
    {}

    // How the request ended; `error` is set for Failed.
    End serve(zepa::UploadError& error)
    {
        link_.receiver_.begin();
        restartWatchdog();   // from taking the request
        if (const std::optional<End> end = waitForQuietLine(error))
            return *end;
        if (!writeRequest()) {
            // The frame did not go out: nothing will answer, and only the
            // watchdog ends the request, as it would on a silent line.
            port_.clearError();
            if (!waitUntil(watchdogDeadline_))
                return End::Stopped;
            error = zepa::UploadError::Timeout;
            return End::Failed;
        }
        writtenAt_ = Clock::now();
        restartWatchdog();
        return receiveReply(error);
    }

private:
    void restartWatchdog() { watchdogDeadline_ = Clock::now() + std::chrono::milliseconds(settings_.watchdogMs); }

    Clock::time_point deadline() const
    {
        return std::min(watchdogDeadline_, replyDeadline_.value_or(Clock::time_point::max()));
    }

    // Sleeps until `until` or the request is stopped; false when stopped.
    bool waitUntil(Clock::time_point until)
    {
        std::unique_lock lock(link_.mutex_);
        return !link_.changed_.wait_until(lock, until, [this] { return ended(); });
    }

    bool ended() const { return link_.quit_ || link_.stopped(settings_.generation); }

    // What has arrived, never waiting for more; nullopt when the port went away.
    std::optional<QByteArray> readQueued()
    {
        port_.waitForReadyRead(0);
        const QByteArray bytes = port_.readAll();
        if (portGone(port_))
            return std::nullopt;
        port_.clearError();
        return bytes;
    }

    // Before a request the tester may still be sending an earlier reply:
    // discards it until the line falls quiet. Its bytes keep the watchdog
    // alive, since the tester is talking. Nullopt once the line is quiet.
    std::optional<End> waitForQuietLine(zepa::UploadError& error)
    {
        port_.clearError();
        port_.clear(QSerialPort::AllDirections);   // whatever is queued either way is stale
        QElapsedTimer clock;
        clock.start();
        zepa::QuietLineWatch watch(0);
        for (;;) {
            const std::optional<QByteArray> dropped = readQueued();
            if (!dropped)
                return fail(error, zepa::UploadError::PortGone);
            if (!dropped->isEmpty())
                restartWatchdog();
            switch (watch.look(std::size_t(dropped->size()), clock.elapsed())) {
            case zepa::QuietLineWatch::Verdict::Quiet:
                return std::nullopt;
            case zepa::QuietLineWatch::Verdict::NeverQuiet:
                return fail(error, zepa::UploadError::ReceiveError);
            case zepa::QuietLineWatch::Verdict::Wait:
                break;
            }
            if (Clock::now() >= watchdogDeadline_)
                return fail(error, zepa::UploadError::Timeout);
            if (!waitUntil(std::min(Clock::now() + std::chrono::milliseconds(zepa::kQuietPollMs), watchdogDeadline_)))
                return End::Stopped;
        }
    }

    bool writeRequest()
    {
        const auto frame = zepa::requestFrame(request_.command);
        if (frame.empty())
            return true;
        const auto written = port_.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size()));
        return written == qint64(frame.size()) && port_.waitForBytesWritten(kWriteWaitMs);
    }

    End receiveReply(zepa::UploadError& error)
    {
        for (;;) {
            if (!waitUntil(std::min(Clock::now() + std::chrono::milliseconds(zepa::kReceiveCycleMs), deadline())))
                return End::Stopped;
            const std::optional<QByteArray> bytes = readQueued();
            if (!bytes)
                return fail(error, zepa::UploadError::PortGone);
            if (!bytes->isEmpty()) {
                const auto outcome = link_.receiver_.feed(
                    std::span(reinterpret_cast<const std::uint8_t*>(bytes->constData()), std::size_t(bytes->size())));
                switch (outcome.status) {
                case zepa::UploadReceiver::Status::Waiting:
                    break;
                case zepa::UploadReceiver::Status::Progress: {
                    const int value = outcome.value;
                    link_.post(settings_.generation, [link = &link_, value] { emit link->progress(value); });
                    restartWatchdog();
                    if (!replyDeadline_)   // the count byte is in: the whole reply's bound
                        replyDeadline_ = writtenAt_
                                         + std::chrono::milliseconds(
                                             zepa::replyBoundMs(link_.receiver_.expectedCount(), settings_.watchdogMs));
                    break;
                }
                case zepa::UploadReceiver::Status::Complete:
                    return End::Complete;
                case zepa::UploadReceiver::Status::Error:
                    return fail(error, zepa::UploadError::ReceiveError);
                }
            }
            if (Clock::now() >= deadline())
                return fail(error, zepa::UploadError::Timeout);
        }
    }

    static End fail(zepa::UploadError& error, zepa::UploadError why)
    {
        error = why;
        return End::Failed;
    }

    CCommLink& link_;
    QSerialPort& port_;
    const WorkerSettings& settings_;
    Request request_;
    Clock::time_point watchdogDeadline_{};
    Clock::time_point writtenAt_{};
    std::optional<Clock::time_point> replyDeadline_;
};

CCommLink::CCommLink(QObject* parent) : QObject(parent) {}

CCommLink::~CCommLink()
{
    stop();
    if (thread_)
        thread_->wait();   // a worker that outlived stop's bound: never destroy it running
}

bool CCommLink::findDevice(zepa::PortFinder& finder)
{
    port_ = zepa::PortId{};
    const bool found = finder.findDevice(port_);
    portWasFound_ = found && !finder.namesPort();
    return found;
}

void CCommLink::setDevice(const zepa::PortId& port)
{
    port_ = port;
    portWasFound_ = false;
}

bool CCommLink::hasWorker() const
{
    return thread_ && !thread_->isFinished();
}

bool CCommLink::busy() const
{
    std::lock_guard lock(mutex_);
    return activeRequest_ != 0;
}

bool CCommLink::stopped(std::uint64_t generation) const
{
    return generation_ != generation;
}

void CCommLink::connect()
{
    stop();
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    if (thread_) {
        // The old worker is stuck: never destroy it running, nor open the port beside it.
        post(generation, [this, message = qtText(zepa::openPortFailedText(port_))] { emit openFailed(message); });
        return;
    }
    if (!portNumberUsable(port_)) {
        post(generation, [this, message = qtText(zepa::portNumberErrorText(port_))] { emit openFailed(message); });
        return;
    }
    {
        std::lock_guard lock(mutex_);
        quit_ = false;
        requests_.clear();
        activeRequest_ = 0;
        generation = ++generation_;
    }
    // The port is made, opened and used on the worker thread only: opening
    // may take long, and this thread must not wait for it.
    const WorkerSettings settings{port_,  systemPortName(port_), portWasFound_, lineSetup_,
                                  latch_, watchdogMs_,           generation};
    thread_.reset(QThread::create([this, settings] { workerMain(settings); }));
    thread_->start();
}

bool CCommLink::request(std::uint8_t command)
{
    if (!hasWorker()) {
        emit failed(zepa::UploadError::NoWorker);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (activeRequest_ == 0) {
            activeRequest_ = ++lastRequestId_;
            requests_.push_back(Request{command, activeRequest_});
        } else {
            command = 0;
        }
    }
    if (command == 0) {
        emit failed(zepa::UploadError::Busy);
        return false;
    }
    changed_.notify_all();
    return true;
}

void CCommLink::stop()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        activeRequest_ = 0;
        requests_.clear();
        ++generation_;   // ends the request being served; drops reports on their way
    }
    if (!thread_)
        return;
    changed_.notify_all();
    releaseEndedWorker();
}

void CCommLink::releaseEndedWorker()
{
    thread_->wait(QDeadlineTimer(stopBound_));
    if (!thread_->isFinished())
        return;
    // The worker's last touch of this link is letting go of our mutex: taking
    // it once orders all of the worker's work before whatever comes next, in
    // sight of the thread sanitizer (QThread::wait orders it inside Qt).
    std::lock_guard lock(mutex_);
    thread_.reset();
}

void CCommLink::releaseFailedWorker()
{
    if (thread_)
        releaseEndedWorker();   // it returns right after its report: no worker is left
}

void CCommLink::post(std::uint64_t generation, std::function<void()> emitIt)
{
    reports_.post([this, generation, emitIt = std::move(emitIt)] {
        bool current = false;
        {
            std::lock_guard lock(mutex_);
            current = !stopped(generation);
        }
        if (current)
            emitIt();
    });
}

bool CCommLink::setUpLine(QSerialPort& port)
{
    return port.setBaudRate(zepa::kLineBaudRate) && port.setDataBits(QSerialPort::Data8)
           && port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop);
}

void CCommLink::workerMain(const WorkerSettings& settings)
{
    const std::uint64_t generation = settings.generation;
    {
        QSerialPort port;
        port.setPortName(settings.portName);
        if (!port.open(QIODevice::ReadWrite)) {
            // Opening reads the port's settings: a device that opens but answers
            // no terminal request (a plain file, say) has none to read. Any other
            // failure is the open's own, with why it failed looked at at once,
            // while the cause is still there.
            QString message;
            if (port.error() == QSerialPort::UnsupportedOperationError) {
                message = qtText(zepa::kGetPortStatesFailedText);
            } else {
                const zepa::PortOpenFacts facts =
                    gatherPortOpenFacts(settings.portName, port.error(), port.errorString(), settings.portWasFound);
                message = qtText(zepa::openPortFailedText(settings.port, zepa::portOpenFailureReason(facts)));
            }
            post(generation, [this, message] {
                releaseFailedWorker();
                emit openFailed(message);
            });
        } else if (!settings.setUp(port)) {
            port.close();
            post(generation, [this] {
                releaseFailedWorker();
                emit openFailed(qtText(zepa::kSetPortStatesFailedText));
            });
        } else {
            // Like the queue purge and RTS of a COM port: results not looked at.
            port.clear(QSerialPort::AllDirections);
            port.setRequestToSend(true);
            port.clearError();
            post(generation, [this] { emit opened(); });
            serveRequests(port, settings);
            port.close();
        }
    }
    if (settings.latch)
        settings.latch(WorkerPoint::Ending);
}

void CCommLink::serveRequests(QSerialPort& port, const WorkerSettings& settings)
{
    const std::uint64_t generation = settings.generation;
    for (;;) {
        Request next{};
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return quit_ || stopped(generation) || !requests_.empty(); });
            if (quit_ || stopped(generation))
                return;   // quitting goes before any queued request
            next = requests_.front();
            requests_.pop_front();
        }
        zepa::UploadError error = zepa::UploadError::Timeout;
        const End end = Worker(*this, port, settings, next).serve(error);
        {
            std::lock_guard lock(mutex_);
            if (end == End::Stopped || stopped(generation))
                continue;   // stopped: nothing to report
            activeRequest_ = 0;
        }
        if (end == End::Complete)
            post(generation, [this, received = receiver_.received()] { emit completed(received); });
        else
            post(generation, [this, error] { emit failed(error); });
        if (settings.latch)
            settings.latch(WorkerPoint::ReportPosted);
    }
}
