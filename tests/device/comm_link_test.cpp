// The serial link through a real pseudo-terminal to the tester emulator, as
// its users take it: its reports, the watchdog it keeps, and its worker.

#include "device/comm_link.h"
#include "device/device_texts.h"
#include "device/upload_protocol.h"
#include "device_test_support.h"

#include <QSerialPort>
#include <QTemporaryFile>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace zepa;
using zepa::test::pumpEvents;
using zepa::test::waitFor;

// Records what the link reports, as the dialog and the command line take it.
struct Listener {
    explicit Listener(CCommLink& link)
    {
        QObject::connect(&link, &CCommLink::opened, [this] { ++openings; });
        QObject::connect(&link, &CCommLink::openFailed,
                         [this](const QString& message) { messages.push_back(message.toStdString()); });
        QObject::connect(&link, &CCommLink::progress, [this](int value) { progress.push_back(value); });
        QObject::connect(&link, &CCommLink::completed, [this](const ResultSet& received) {
            completed = received;
            ++completions;
            if (onComplete)
                onComplete();
        });
        QObject::connect(&link, &CCommLink::failed, [this](UploadError error) { errors.push_back(error); });
    }
    bool ended() const { return completions > 0 || !errors.empty(); }
    bool connectEnded() const { return openings > 0 || !messages.empty(); }

    int openings = 0;
    std::vector<UploadError> errors;
    std::vector<int> progress;
    std::vector<std::string> messages;   // the link's own, from a connect
    std::optional<ResultSet> completed;
    std::function<void()> onComplete;
    int completions = 0;
};

// Connects and waits for the outcome; true once opened.
bool connectAndWait(CCommLink& link, Listener& listener)
{
    const int openings = listener.openings;
    const std::size_t messages = listener.messages.size();
    link.connect();
    waitFor([&] { return listener.openings > openings || listener.messages.size() > messages; });
    return listener.openings > openings;
}

struct Connection {
    explicit Connection(EmulatorConfig config, int watchdogMs = kWatchdogMs)
        : emulator(zepa::test::startEmulator(std::move(config)))
    {
        link.setDevice(PortId{0, emulator->slavePath()});
        link.setWatchdogPeriod(watchdogMs);
    }
    ~Connection() { link.stop(); }
    bool connect() { return connectAndWait(link, listener); }
    std::unique_ptr<PtyTesterEmulator> emulator;
    CCommLink link;
    Listener listener{link};
};

bool sameBytes(const ResultSet& a, const ResultSet& b, int records)
{
    return std::memcmp(&a, &b, replySize(records)) == 0;
}

struct UploadCase {
    const char* name;
    int records;
    std::optional<std::size_t> pauseAt;   // the tester pauses before this byte of its reply
    friend void PrintTo(const UploadCase& c, std::ostream* out) { *out << c.name; }
};

// The tester pauses once the link has read what came before the pause, so that
// read holds exactly those bytes; the pause outlasts several receive cycles,
// as a reply longer than the client's input queue reaches it in pieces.
constexpr int kSplitPauseMs = 500;

class UploadTest : public ::testing::TestWithParam<UploadCase> {};

TEST_P(UploadTest, DeliversTheTestersSetWithRisingProgress)
{
    const UploadCase& c = GetParam();
    EmulatorConfig config{generateResultSet(c.records), {}, 0};
    config.faults.pauseAt = c.pauseAt;
    config.faults.pauseMs = kSplitPauseMs;
    Connection connection(config, zepa::test::kPatientWatchdogMs);
    std::size_t sentAtCompletion = 0;
    connection.listener.onComplete = [&] { sentAtCompletion = connection.emulator->replyBytesSent(); };
    ASSERT_TRUE(connection.connect());
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    ASSERT_TRUE(waitFor([&] { return connection.listener.ended(); }));

    ASSERT_EQ(connection.listener.completions, 1);
    EXPECT_TRUE(connection.listener.errors.empty());
    EXPECT_TRUE(sameBytes(*connection.listener.completed, config.set, c.records));
    EXPECT_EQ(sentAtCompletion, replySize(c.records)) << "completed before the last record was whole";
    EXPECT_FALSE(connection.link.busy());
    const std::vector<int>& progress = connection.listener.progress;
    if (c.records == 0)
        EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    for (int value : progress)
        EXPECT_TRUE(value >= 0 && value <= 19) << value;
    if (c.pauseAt) {
        // The read before the pause holds exactly the whole records sent so far.
        const int before = int((*c.pauseAt - 1) / kRecordSize);
        EXPECT_NE(std::find(progress.begin(), progress.end(), 20 * before / c.records), progress.end())
            << "no progress for the " << before << " records before the pause";
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, UploadTest,
                         ::testing::Values(UploadCase{"none", 0, {}}, UploadCase{"one", 1, {}},
                                           UploadCase{"full", 100, {}},
                                           UploadCase{"fullPausedAtHalf", 100, replySize(50)},
                                           UploadCase{"fullPausedBeforeItsLastByte", 100, replySize(100) - 1},
                                           UploadCase{"onePausedBeforeItsLastByte", 1, replySize(1) - 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Noise already waiting when the link opens, and noise the tester sends
// between two exchanges, queued before the second request: only the purge
// before each request keeps it out of the reply.
TEST(CommLink, NoiseWaitingOnTheLineAndSurplusDoNotDisturbTheReply)
{
    EmulatorConfig config{generateResultSet(3), {}, 0};
    config.faults.surplus = 300;
    config.faults.noise = 40;
    Connection connection(config, zepa::test::kPatientWatchdogMs);
    ASSERT_TRUE(connection.connect());
    for (int round = 1; round <= 2; ++round) {
        if (round == 2)
            connection.emulator->sendNoise(40);
        connection.link.request(kUploadCommand);
        ASSERT_TRUE(
            waitFor([&] { return connection.listener.completions == round || !connection.listener.errors.empty(); }));
        ASSERT_EQ(connection.listener.completions, round) << "round " << round;
        EXPECT_TRUE(sameBytes(*connection.listener.completed, config.set, 3)) << "round " << round;
    }
    EXPECT_TRUE(connection.listener.errors.empty());
}

TEST(CommLink, CountOverHundredIsAReceiveError)
{
    EmulatorConfig config{generateResultSet(100), {}, 0};
    config.faults.countOverride = 150;
    Connection connection(config);
    ASSERT_TRUE(connection.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(waitFor([&] { return connection.listener.ended(); }));
    EXPECT_EQ(connection.listener.errors, std::vector<UploadError>{UploadError::ReceiveError});
    EXPECT_EQ(connection.listener.completions, 0);
    EXPECT_FALSE(connection.link.busy());
}

TEST(CommLink, RequestWhileBusyIsRefusedAndTheFirstGoesOn)
{
    EmulatorConfig config{generateResultSet(10), {}, 10000};
    Connection connection(config);
    ASSERT_TRUE(connection.connect());
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    EXPECT_FALSE(connection.link.request(kUploadCommand));
    EXPECT_EQ(connection.listener.errors, std::vector<UploadError>{UploadError::Busy});
    ASSERT_TRUE(waitFor([&] { return connection.listener.completions > 0; }));
    EXPECT_TRUE(sameBytes(*connection.listener.completed, config.set, 10));
    EXPECT_EQ(connection.emulator->requestsSeen(), 1u);
}

TEST(CommLink, RequestWithoutWorkerIsRefused)
{
    CCommLink link;
    Listener owner(link);
    link.setDevice(PortId{0, "/dev/pts/no-such-terminal"});
    EXPECT_FALSE(link.request(kUploadCommand));
    EXPECT_FALSE(connectAndWait(link, owner));
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].rfind(openPortFailedText(link.port()), 0), 0u) << owner.messages[0];
    EXPECT_FALSE(link.request(kUploadCommand));
    EXPECT_EQ(owner.errors, (std::vector<UploadError>{UploadError::NoWorker, UploadError::NoWorker}));
}

TEST(CommLink, PortNumbersZeroAndNoneAreRefusedBeforeOpening)
{
    for (std::uint8_t number : {std::uint8_t(0), kNoPortNumber}) {
        CCommLink link;
        Listener owner(link);
        link.setDevice(PortId{number, {}});
        EXPECT_FALSE(connectAndWait(link, owner));
        EXPECT_EQ(owner.messages, std::vector<std::string>{portNumberErrorText(link.port())});
        EXPECT_FALSE(link.hasWorker());
    }
}

// A device that opens but is no serial port, such as a plain file: its
// settings cannot be read. The link says so and keeps no worker.
TEST(CommLink, ADeviceWithoutPortSettingsIsRefusedWithItsMessage)
{
    QTemporaryFile notAPort;
    ASSERT_TRUE(notAPort.open());
    CCommLink link;
    Listener owner(link);
    link.setDevice(PortId{0, notAPort.fileName().toStdString()});
    EXPECT_FALSE(connectAndWait(link, owner));
    EXPECT_EQ(owner.messages, std::vector<std::string>{kGetPortStatesFailedText});
    EXPECT_FALSE(link.hasWorker());
    EXPECT_FALSE(link.request(kUploadCommand));
    EXPECT_EQ(owner.errors, std::vector<UploadError>{UploadError::NoWorker});
}

// A driver that refuses 38400 baud 8N1 on a port that opened: the link says
// so, lets go of the port and keeps no worker; the same link connects once the
// port takes its settings.
TEST(CommLink, APortThatRefusesTheLineSettingsIsLetGoWithItsMessage)
{
    Connection connection(EmulatorConfig{generateResultSet(2), {}, 0});
    connection.link.setLineSetup([](QSerialPort&) { return false; });
    EXPECT_FALSE(connection.connect());
    EXPECT_EQ(connection.listener.messages, std::vector<std::string>{kSetPortStatesFailedText});
    EXPECT_FALSE(connection.link.hasWorker());
    QSerialPort other(QString::fromStdString(connection.emulator->slavePath()));
    EXPECT_TRUE(other.open(QIODevice::ReadWrite)) << "the port is still held: " << other.errorString().toStdString();
    other.close();
    EXPECT_FALSE(connection.link.request(kUploadCommand));
    EXPECT_EQ(connection.listener.errors, std::vector<UploadError>{UploadError::NoWorker});

    connection.link.setLineSetup(CCommLink::setUpLine);
    ASSERT_TRUE(connection.connect());
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    EXPECT_TRUE(waitFor([&] { return connection.listener.completions == 1; }));
}

TEST(CommLink, StopWhileIdleEndsTheWorkerAndClosesThePort)
{
    Connection connection(EmulatorConfig{generateResultSet(1), {}, 0});
    ASSERT_TRUE(connection.connect());
    EXPECT_TRUE(connection.link.hasWorker());
    connection.link.stop();
    EXPECT_FALSE(connection.link.hasWorker());
    // The port is free again: a second open would fail while the worker held it.
    QSerialPort other(QString::fromStdString(connection.emulator->slavePath()));
    EXPECT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    other.close();
    ASSERT_TRUE(connection.connect());
    connection.link.request(kUploadCommand);
    EXPECT_TRUE(waitFor([&] { return connection.listener.completions == 1; }));
}

TEST(CommLink, StopDuringReceptionEndsItWithoutCompletion)
{
    EmulatorConfig config{generateResultSet(100), {}, 0};
    config.faults.pauseAt = replySize(50);
    config.faults.pauseMs = 2000;   // the stop comes inside it
    Connection connection(config);
    ASSERT_TRUE(connection.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(waitFor([&] { return !connection.listener.progress.empty(); }));
    connection.link.stop();
    EXPECT_FALSE(connection.link.hasWorker());
    EXPECT_FALSE(connection.link.busy());
    pumpEvents(300);   // anything still queued for the owner must be dropped
    EXPECT_EQ(connection.listener.completions, 0);
    EXPECT_TRUE(connection.listener.errors.empty());
    EXPECT_FALSE(connection.link.request(kUploadCommand));
    EXPECT_EQ(connection.listener.errors, std::vector<UploadError>{UploadError::NoWorker});
}

// ---- The link's own watchdog and bounds -------------------------------------

// Every byte restarts the watchdog: a tester that sends a byte now and then
// would keep it alive for hours. The whole reply has a bound from its count
// byte (three times its time at line rate, and the watchdog on top): for two
// records 3 x 0.13 s + 3 s, about 3.4 s after the request. Thirty times its
// time would be 6.9 s; the upload must have ended well before.
TEST(CommLink, AReplyThatTricklesEndsAtItsWholeBoundWithTheTimeout)
{
    constexpr auto kEndsWithin = std::chrono::milliseconds(5500);   // the bound, with 2 s to spare
    // A byte a second: the 3 s watchdog never fires; the 499 bytes would take 8 minutes.
    Connection connection(EmulatorConfig{generateResultSet(2), {}, 1.0});
    ASSERT_TRUE(connection.connect());
    const auto requested = std::chrono::steady_clock::now();
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    ASSERT_TRUE(waitFor([&] { return connection.listener.ended(); }, 4 * int(replyBoundMs(2, kWatchdogMs))));
    const auto took = std::chrono::steady_clock::now() - requested;
    EXPECT_LT(took, kEndsWithin) << "ended after "
                                 << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_GE(took, std::chrono::milliseconds(kWatchdogMs)) << "ended before the watchdog could";
    EXPECT_EQ(connection.listener.errors, std::vector<UploadError>{UploadError::Timeout});
    EXPECT_EQ(connection.listener.completions, 0);
    EXPECT_GE(connection.emulator->replyBytesSent(), 2u) << "the count byte came, and more";
    EXPECT_FALSE(connection.link.busy());
}

// The tester's earlier reply (refused for its count) is still on the line
// when the user asks again: draining it takes twice the watchdog's period,
// and the tester, talking all along, must not be taken for silent.
TEST(CommLink, TheWatchdogStaysAliveWhileAnOldReplyDrainsBeforeARetry)
{
    EmulatorConfig config{generateResultSet(5), {}, 4000};
    config.faults.countOverride = 101;   // 25150 bytes: over 6 s at this rate
    config.faults.firstReplyOnly = true;
    Connection connection(config);
    ASSERT_TRUE(connection.connect());
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    ASSERT_TRUE(waitFor([&] { return connection.listener.ended(); }));
    ASSERT_EQ(connection.listener.errors, std::vector<UploadError>{UploadError::ReceiveError});
    ASSERT_LT(connection.emulator->replyBytesSent(), replySize(101) / 2) << "the old reply ended too soon for the test";

    ASSERT_TRUE(connection.link.request(kUploadCommand));
    ASSERT_TRUE(
        waitFor([&] { return connection.listener.errors.size() > 1 || connection.listener.completions > 0; }, 20000));
    EXPECT_EQ(connection.listener.errors.size(), 1u) << "the retry ended in an error while the old reply drained";
    ASSERT_EQ(connection.listener.completions, 1);
    EXPECT_TRUE(sameBytes(*connection.listener.completed, config.set, 5));
}

// An unplugged tester: the port reports that its device went away, and the
// upload ends at once, not when the watchdog runs out.
TEST(CommLink, AHungUpLineEndsTheUploadAtOnceWithThePortGone)
{
    EmulatorConfig config{generateResultSet(10), {}, 0};
    config.faults.hangUpAfter = replySize(4) + 100;
    Connection connection(config, zepa::test::kPatientWatchdogMs);
    ASSERT_TRUE(connection.connect());
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    ASSERT_TRUE(waitFor([&] { return connection.listener.ended(); }, zepa::test::kPatientWatchdogMs - 3000))
        << "only a watchdog would end it";
    EXPECT_EQ(connection.listener.errors, std::vector<UploadError>{UploadError::PortGone});
    EXPECT_EQ(connection.listener.completions, 0);
    EXPECT_EQ(uploadErrorText(UploadError::PortGone, connection.link.port()),
              std::string(kReceiveTimeoutText) + "  The tester's port " + connection.emulator->slavePath()
                  + " went away. Plug the tester in again, then refresh the device.  \n");
}

// ---- Races the test decides: the worker held at a point of its own ----------

// Holds the worker where it calls the latch until the test lets it go.
class WorkerGate {
public:
    CCommLink::WorkerLatch latchAt(CCommLink::WorkerPoint point)
    {
        return [this, point](CCommLink::WorkerPoint at) {
            if (at != point)
                return;
            std::unique_lock lock(mutex_);
            reached_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
            passed_ = true;
        };
    }
    bool waitUntilReached()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return reached_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool passed() const
    {
        std::lock_guard lock(mutex_);
        return passed_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
    bool passed_ = false;
};

// The completion is queued for the link's thread when the user stops: it must
// never arrive, and the worker never waited for anyone.
TEST(CommLink, AStopDropsTheReportOnItsWay)
{
    WorkerGate gate;
    gate.open();   // only marks the moment: the report is queued, this thread has not taken it
    Connection connection(EmulatorConfig{generateResultSet(3), {}, 0});
    connection.link.setWorkerLatch(gate.latchAt(CCommLink::WorkerPoint::ReportPosted));
    ASSERT_TRUE(connection.connect());
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    ASSERT_TRUE(gate.waitUntilReached());
    connection.link.stop();
    EXPECT_FALSE(connection.link.hasWorker());
    pumpEvents(300);
    EXPECT_EQ(connection.listener.completions, 0) << "a completion came after the stop";
}

// A stop that gives up leaves the worker running: a connect then must never
// destroy it (Qt aborts) nor open the port beside it, and says so with the
// port's message; once it has ended, the port connects again.
TEST(CommLink, ConnectNeverReplacesAWorkerThatStillRuns)
{
    WorkerGate gate;
    Connection connection(EmulatorConfig{generateResultSet(1), {}, 0});
    connection.link.setWorkerLatch(gate.latchAt(CCommLink::WorkerPoint::Ending));
    ASSERT_TRUE(connection.connect());
    connection.link.setStopBound(std::chrono::milliseconds(0));
    connection.link.stop();
    ASSERT_TRUE(gate.waitUntilReached());
    EXPECT_TRUE(connection.link.hasWorker());
    EXPECT_FALSE(connectAndWait(connection.link, connection.listener));
    EXPECT_EQ(connection.listener.messages, std::vector<std::string>{openPortFailedText(connection.link.port())});
    EXPECT_TRUE(connection.link.hasWorker()) << "the running worker was let go";

    gate.open();
    connection.link.setStopBound(std::chrono::milliseconds(5000));
    connection.link.setWorkerLatch({});
    ASSERT_TRUE(waitFor([&] { return gate.passed(); }));
    ASSERT_TRUE(connection.connect());
    connection.link.request(kUploadCommand);
    EXPECT_TRUE(waitFor([&] { return connection.listener.completions == 1; }));
}

// A worker that outlived stop's bound still touches the link as it ends: the
// link's destructor waits for it.
TEST(CommLink, TheDestructorWaitsForAWorkerThatOutlivedStop)
{
    WorkerGate gate;
    auto emulator = zepa::test::startEmulator(EmulatorConfig{generateResultSet(1), {}, 0});
    std::thread opener;
    {
        CCommLink link;
        Listener listener(link);
        link.setDevice(PortId{0, emulator->slavePath()});
        link.setWorkerLatch(gate.latchAt(CCommLink::WorkerPoint::Ending));
        ASSERT_TRUE(connectAndWait(link, listener));
        link.setStopBound(std::chrono::milliseconds(0));
        link.stop();
        ASSERT_TRUE(gate.waitUntilReached());
        ASSERT_TRUE(link.hasWorker());
        opener = std::thread([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            gate.open();
        });
    }
    EXPECT_TRUE(gate.passed()) << "the link was destroyed while its worker still ran";
    opener.join();
}

// Opening the port happens on the worker: connect returns while it is under
// way, and the outcome comes as a report.
TEST(CommLink, ConnectReturnsWhileThePortIsStillOpening)
{
    Connection connection(EmulatorConfig{generateResultSet(1), {}, 0});
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool gaveUp = false;
    connection.link.setLineSetup([&](QSerialPort& port) {
        std::unique_lock lock(mutex);
        gaveUp = !changed.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
        return CCommLink::setUpLine(port);
    });
    connection.link.connect();
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(gaveUp) << "connect waited for the port";
        released = true;
    }
    changed.notify_all();
    EXPECT_EQ(connection.listener.openings, 0) << "the outcome came before connect returned";
    ASSERT_TRUE(waitFor([&] { return connection.listener.connectEnded(); }));
    EXPECT_EQ(connection.listener.openings, 1);
}

}   // namespace
