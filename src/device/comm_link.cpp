#include "device/comm_link.h"

#include "device/device_texts.h"
#include "device/port_open_facts.h"
#include "device/quiet_line.h"
#include "device/upload_protocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QSerialPort>
#include <QThread>

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr int kWriteWaitMs = 1000;
constexpr auto kOpenWait = 10s;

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

}  // namespace

struct CCommLink::Delivery {
    bool done = false;
};

CCommLink::CCommLink() : target_(std::make_unique<OwnerCallTarget>(*this)) {}

CCommLink::~CCommLink()
{
    stop();
    if (thread_)
        thread_->wait();   // a worker that outlived stop's bound: never destroy it running
}

bool CCommLink::findDevice(CommLinkOwner* owner, zepa::PortFinder& finder)
{
    owner_ = owner;
    port_ = zepa::PortId{};
    return finder.findDevice(port_);
}

void CCommLink::setDevice(CommLinkOwner* owner, const zepa::PortId& port)
{
    owner_ = owner;
    port_ = port;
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

bool CCommLink::connect()
{
    stop();
    if (thread_) {
        // The old worker is stuck and still holds the port: never destroy it running.
        if (owner_)
            owner_->linkMessage(qtText(zepa::openPortFailedText(port_)));
        return false;
    }
    if (!portNumberUsable(port_)) {
        if (owner_)
            owner_->linkMessage(qtText(zepa::portNumberErrorText(port_)));
        return false;
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        quit_ = false;
        requests_.clear();
        activeRequest_ = 0;
        openState_ = OpenState::Pending;
        openMessage_.clear();
        openFailureReason_.clear();
        generation = ++generation_;
    }
    const QString portName = systemPortName(port_);
    // The port is made and used on the worker thread only.
    thread_.reset(QThread::create(
        [this, portName, setUp = lineSetup_, generation] { workerMain(portName, setUp, generation); }));
    thread_->start();

    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kOpenWait, [this] { return openState_ != OpenState::Pending; });
    if (openState_ == OpenState::Open)
        return true;
    const QString message =
        openMessage_.isEmpty() ? qtText(zepa::openPortFailedText(port_, openFailureReason_)) : openMessage_;
    quit_ = true;
    lock.unlock();
    changed_.notify_all();
    releaseEndedWorker();
    if (owner_)
        owner_->linkMessage(message);
    return false;
}

bool CCommLink::request(std::uint8_t command)
{
    if (!hasWorker()) {
        if (owner_)
            owner_->commError(zepa::kNoWorkerCode);
        return false;
    }
    bool accepted = false;
    {
        std::lock_guard lock(mutex_);
        if (activeRequest_ == 0) {
            activeRequest_ = ++lastRequestId_;
            requests_.push_back(Request{command, activeRequest_});
            accepted = true;
        }
    }
    if (!accepted) {
        if (owner_)
            owner_->commError(zepa::kBusyCode);
        return false;
    }
    changed_.notify_all();
    if (owner_)
        owner_->startWatchdog(timeoutMs_);
    return true;
}

void CCommLink::setBusy(int value)
{
    if (value != 0)
        return;   // only a request makes the link busy
    {
        std::lock_guard lock(mutex_);
        activeRequest_ = 0;
    }
    changed_.notify_all();
}

bool CCommLink::expireRequest()
{
    {
        std::lock_guard lock(mutex_);
        if (activeRequest_ == 0)
            return false;
        activeRequest_ = 0;
    }
    changed_.notify_all();
    return true;
}

bool CCommLink::reportWaiting() const
{
    std::lock_guard lock(mutex_);
    return reportWaiting_;
}

void CCommLink::stop()
{
    if (!thread_)
        return;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        activeRequest_ = 0;
        ++generation_;   // releases a worker waiting for a delivery; drops queued ones
    }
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

void CCommLink::reportOpen(OpenState state, const QString& message, const std::string& openFailureReason)
{
    std::lock_guard lock(mutex_);   // notified under it: a failed worker ends right after
    openState_ = state;
    openMessage_ = message;
    openFailureReason_ = openFailureReason;
    changed_.notify_all();
}

bool CCommLink::setUpLine(QSerialPort& port)
{
    return port.setBaudRate(zepa::kLineBaudRate) && port.setDataBits(QSerialPort::Data8)
           && port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop);
}

void CCommLink::workerMain(const QString& portName, const LineSetup& setUp, std::uint64_t generation)
{
    QSerialPort port;
    port.setPortName(portName);
    if (!port.open(QIODevice::ReadWrite)) {
        // Opening reads the port's settings: a device that opens but answers
        // no terminal request (a plain file, say) has none to read. Any other
        // failure is the open's own, and connect names the port; why it failed
        // is looked at at once, while the cause is still there.
        if (port.error() == QSerialPort::UnsupportedOperationError) {
            reportOpen(OpenState::Failed, qtText(zepa::kGetPortStatesFailedText));
            return;
        }
        const zepa::PortOpenFacts facts = gatherPortOpenFacts(portName, port.error(), port.errorString());
        reportOpen(OpenState::Failed, {}, zepa::portOpenFailureReason(facts));
        return;
    }
    if (!setUp(port)) {
        reportOpen(OpenState::Failed, qtText(zepa::kSetPortStatesFailedText));
        return;   // the port closes with it
    }
    // Like the queue purge and RTS of a COM port: results not looked at.
    port.clear(QSerialPort::AllDirections);
    port.setRequestToSend(true);
    port.clearError();
    reportOpen(OpenState::Open, {});

    for (;;) {
        Request next{};
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return quit_ || !requests_.empty(); });
            if (quit_)
                break;   // quitting goes before any queued request
            next = requests_.front();
            requests_.pop_front();
            if (activeRequest_ != next.id)
                continue;   // ended before it was taken
        }
        serveRequest(port, next, generation);
    }
    port.close();
}

CCommLink::LineState CCommLink::waitForQuietLine(QSerialPort& port, const Request& request, std::uint64_t generation)
{
    // Whatever is queued in either direction is stale.
    port.clearError();
    port.clear(QSerialPort::AllDirections);
    QElapsedTimer clock;
    clock.start();
    zepa::QuietLineWatch watch(0);
    for (;;) {
        port.waitForReadyRead(0);
        const qint64 dropped = port.readAll().size();
        port.clearError();
        if (dropped > 0)
            postWatchdog(generation, request.id, true);   // the tester is alive: no timeout while it talks
        switch (watch.look(std::size_t(dropped), clock.elapsed())) {
        case zepa::QuietLineWatch::Verdict::Quiet: return LineState::Quiet;
        case zepa::QuietLineWatch::Verdict::NeverQuiet: return LineState::NeverQuiet;
        case zepa::QuietLineWatch::Verdict::Wait: break;
        }
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::milliseconds(zepa::kQuietPollMs),
                              [&] { return requestEnded(request, generation); }))
            return LineState::Ended;
    }
}

bool CCommLink::requestEnded(const Request& request, std::uint64_t generation) const
{
    return quit_ || generation_ != generation || activeRequest_ != request.id;
}

bool CCommLink::writeRequest(QSerialPort& port, std::uint8_t command)
{
    const auto frame = zepa::requestFrame(command);
    if (frame.empty())
        return true;
    const auto written = port.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size()));
    if (written == qint64(frame.size()) && port.waitForBytesWritten(kWriteWaitMs))
        return true;
    port.clearError();
    return false;
}

CCommLink::RequestEnd CCommLink::receiveReply(QSerialPort& port, const Request& request, std::uint64_t generation)
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, std::chrono::milliseconds(zepa::kReceiveCycleMs),
                                  [&] { return requestEnded(request, generation); }))
                return RequestEnd::Ended;
        }
        // Take whatever has arrived; never wait for more.
        port.waitForReadyRead(0);
        const QByteArray bytes = port.readAll();
        port.clearError();
        if (bytes.isEmpty())
            continue;
        const auto outcome = receiver_.feed(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
        switch (outcome.status) {
        case zepa::UploadReceiver::Status::Waiting: break;
        case zepa::UploadReceiver::Status::Progress: {
            const int value = outcome.value;
            deliver(generation, [value](CommLinkOwner& owner) { owner.commProgress(value); }, request.id);
            postWatchdog(generation, request.id, true);
            break;
        }
        case zepa::UploadReceiver::Status::Complete: return RequestEnd::Complete;
        case zepa::UploadReceiver::Status::Error: return RequestEnd::Error;
        }
    }
}

void CCommLink::serveRequest(QSerialPort& port, Request request, std::uint64_t generation)
{
    receiver_.begin();
    RequestEnd end = RequestEnd::Ended;
    switch (waitForQuietLine(port, request, generation)) {
    case LineState::Ended:
        return;
    case LineState::NeverQuiet:
        end = RequestEnd::Error;
        break;
    case LineState::Quiet:
        if (!writeRequest(port, request.command))
            return;   // no message: the watchdog ends the request
        postWatchdog(generation, request.id, true);
        end = receiveReply(port, request, generation);
        break;
    }
    if (end != RequestEnd::Ended) {
        // Complete or refused: the request ends here unless it was ended meanwhile.
        std::lock_guard lock(mutex_);
        if (requestEnded(request, generation))
            end = RequestEnd::Ended;
        else
            activeRequest_ = 0;
    }
    postWatchdog(generation, request.id, false);
    if (end == RequestEnd::Complete) {
        const zepa::ResultSet* received = &receiver_.received();
        deliver(generation, [received](CommLinkOwner& owner) { owner.commComplete(*received); });
    } else if (end == RequestEnd::Error) {
        deliver(generation, [](CommLinkOwner& owner) { owner.commError(zepa::kReceiveErrorCode); });
    }
}

// The owner's thread takes the calls that the worker queued; a posted event
// only wakes it. The calls themselves pass through our mutex, so the hand-over
// is ordered where the thread sanitizer (and a reader) can see it.
class CCommLink::OwnerCallTarget final : public QObject {
public:
    explicit OwnerCallTarget(CCommLink& link) : link_(link) {}

protected:
    void customEvent(QEvent*) override { link_.runOwnerCalls(); }

private:
    CCommLink& link_;
};

void CCommLink::postLocked(std::function<void()> call)
{
    ownerCalls_.push_back(std::move(call));
    QCoreApplication::postEvent(target_.get(), new QEvent(QEvent::User));
}

void CCommLink::runOwnerCalls()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(mutex_);
        calls.swap(ownerCalls_);
    }
    for (auto& call : calls)
        call();
}

template <typename Handler>
void CCommLink::deliver(std::uint64_t generation, Handler handler, std::uint64_t requestId)
{
    auto delivery = std::make_shared<Delivery>();
    std::unique_lock lock(mutex_);
    postLocked([this, delivery, generation, handler, requestId] {
        std::unique_lock handlerLock(mutex_);
        // Progress of a request that ended meanwhile (watchdog) would undo
        // what its end showed: the empty bar.
        const bool current = generation_ == generation && (requestId == 0 || activeRequest_ == requestId);
        handlerLock.unlock();
        if (current && owner_)
            handler(*owner_);
        handlerLock.lock();
        delivery->done = true;
        handlerLock.unlock();
        changed_.notify_all();
    });
    reportWaiting_ = true;
    changed_.wait(lock, [&] { return delivery->done || generation_ != generation; });
    reportWaiting_ = false;
}

void CCommLink::postWatchdog(std::uint64_t generation, std::uint64_t requestId, bool restart)
{
    std::lock_guard lock(mutex_);
    postLocked([this, generation, requestId, restart] {
        std::unique_lock handlerLock(mutex_);
        if (generation_ != generation || !owner_)
            return;
        const std::uint64_t active = activeRequest_;
        handlerLock.unlock();
        // A restart for a request that has ended, or a stop after a newer
        // request has begun, would outlive its reason.
        if (restart && active == requestId)
            owner_->startWatchdog(timeoutMs_);
        else if (!restart && (active == requestId || active == 0))
            owner_->stopWatchdog();
    });
}
