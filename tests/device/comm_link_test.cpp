// The serial link through a real pseudo-terminal to the tester emulator.

#include "device/comm_link.h"
#include "device/device_texts.h"
#include "device/upload_protocol.h"
#include "device_test_support.h"

#include <QSerialPort>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace zepa;
using zepa::test::pumpEvents;
using zepa::test::waitFor;

// Owner that records what the link delivers; its watchdog ends the request
// the way the upload dialog does.
class RecordingOwner final : public QObject, public CommLinkOwner {
public:
    explicit RecordingOwner(CCommLink& link) : link_(link)
    {
        watchdog_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&watchdog_, &QTimer::timeout, this, &RecordingOwner::fireWatchdog);
    }
    // The watchdog's expiry, as the window and the command line handle it.
    void fireWatchdog()
    {
        watchdog_.stop();
        if (link_.expireRequest())
            timedOut = true;
    }
    void commError(int code) override { errors.push_back(code); }
    void commProgress(int value) override { progress.push_back(value); }
    void commComplete(const ResultSet& received) override
    {
        completed = received;
        ++completions;
        if (onComplete)
            onComplete();
    }
    void linkMessage(const QString& text) override { messages.push_back(text.toStdString()); }
    void startWatchdog(int periodMs) override { watchdog_.start(periodMs); }
    void stopWatchdog() override { watchdog_.stop(); }

    bool ended() const { return completions > 0 || !errors.empty() || timedOut; }
    bool watchdogActive() const { return watchdog_.isActive(); }

    std::vector<int> errors;
    std::vector<int> progress;
    std::vector<std::string> messages;
    std::optional<ResultSet> completed;
    std::function<void()> onComplete;
    int completions = 0;
    bool timedOut = false;

private:
    CCommLink& link_;
    QTimer watchdog_;
};

struct Connection {
    explicit Connection(EmulatorConfig config, int watchdogMs = kWatchdogMs)
        : emulator(zepa::test::startEmulator(std::move(config)))
    {
        link.setDevice(&owner, PortId{0, emulator->slavePath()});
        link.setWatchdogPeriod(watchdogMs);
    }
    ~Connection() { link.stop(); }
    std::unique_ptr<PtyTesterEmulator> emulator;
    CCommLink link;
    RecordingOwner owner{link};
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
    connection.owner.onComplete = [&] { sentAtCompletion = connection.emulator->replyBytesSent(); };
    ASSERT_TRUE(connection.link.connect());
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    ASSERT_TRUE(waitFor([&] { return connection.owner.ended(); }));

    ASSERT_EQ(connection.owner.completions, 1);
    EXPECT_TRUE(connection.owner.errors.empty());
    EXPECT_TRUE(sameBytes(*connection.owner.completed, config.set, c.records));
    EXPECT_EQ(sentAtCompletion, replySize(c.records)) << "completed before the last record was whole";
    EXPECT_FALSE(connection.link.busy());
    EXPECT_FALSE(connection.owner.watchdogActive());
    const std::vector<int>& progress = connection.owner.progress;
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
    ASSERT_TRUE(connection.link.connect());
    for (int round = 1; round <= 2; ++round) {
        if (round == 2)
            connection.emulator->sendNoise(40);
        connection.link.request(kUploadCommand);
        ASSERT_TRUE(waitFor([&] {
            return connection.owner.completions == round || connection.owner.timedOut || !connection.owner.errors.empty();
        }));
        ASSERT_EQ(connection.owner.completions, round) << "round " << round;
        EXPECT_TRUE(sameBytes(*connection.owner.completed, config.set, 3)) << "round " << round;
    }
    EXPECT_TRUE(connection.owner.errors.empty());
    EXPECT_FALSE(connection.owner.timedOut);
}

TEST(CommLink, CountOverHundredIsAReceiveError)
{
    EmulatorConfig config{generateResultSet(100), {}, 0};
    config.faults.countOverride = 150;
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(waitFor([&] { return connection.owner.ended(); }));
    EXPECT_EQ(connection.owner.errors, std::vector<int>{kReceiveErrorCode});
    EXPECT_EQ(connection.owner.completions, 0);
    EXPECT_FALSE(connection.link.busy());
    EXPECT_FALSE(connection.owner.watchdogActive());
}

TEST(CommLink, RequestWhileBusyIsRefusedAndTheFirstGoesOn)
{
    EmulatorConfig config{generateResultSet(10), {}, 10000};
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    EXPECT_FALSE(connection.link.request(kUploadCommand));
    EXPECT_EQ(connection.owner.errors, std::vector<int>{kBusyCode});
    ASSERT_TRUE(waitFor([&] { return connection.owner.completions > 0; }));
    EXPECT_TRUE(sameBytes(*connection.owner.completed, config.set, 10));
    EXPECT_EQ(connection.emulator->requestsSeen(), 1u);
}

TEST(CommLink, RequestWithoutWorkerIsRefused)
{
    CCommLink link;
    RecordingOwner owner(link);
    link.setDevice(&owner, PortId{0, "/dev/pts/no-such-terminal"});
    EXPECT_FALSE(link.request(kUploadCommand));
    EXPECT_FALSE(link.connect());
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].rfind(openPortFailedText(link.port()), 0), 0u) << owner.messages[0];
    EXPECT_FALSE(link.request(kUploadCommand));
    EXPECT_EQ(owner.errors, (std::vector<int>{kNoWorkerCode, kNoWorkerCode}));
}

TEST(CommLink, PortNumbersZeroAndNoneAreRefusedBeforeOpening)
{
    for (std::uint8_t number : {std::uint8_t(0), kNoPortNumber}) {
        CCommLink link;
        RecordingOwner owner(link);
        link.setDevice(&owner, PortId{number, {}});
        EXPECT_FALSE(link.connect());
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
    RecordingOwner owner(link);
    link.setDevice(&owner, PortId{0, notAPort.fileName().toStdString()});
    EXPECT_FALSE(link.connect());
    EXPECT_EQ(owner.messages, std::vector<std::string>{kGetPortStatesFailedText});
    EXPECT_FALSE(link.hasWorker());
    EXPECT_FALSE(link.request(kUploadCommand));
    EXPECT_EQ(owner.errors, std::vector<int>{kNoWorkerCode});
}

// A driver that refuses 38400 baud 8N1 on a port that opened: the link says
// so, lets go of the port and keeps no worker; the same link connects once the
// port takes its settings.
TEST(CommLink, APortThatRefusesTheLineSettingsIsLetGoWithItsMessage)
{
    Connection connection(EmulatorConfig{generateResultSet(2), {}, 0});
    connection.link.setLineSetup([](QSerialPort&) { return false; });
    EXPECT_FALSE(connection.link.connect());
    EXPECT_EQ(connection.owner.messages, std::vector<std::string>{kSetPortStatesFailedText});
    EXPECT_FALSE(connection.link.hasWorker());
    QSerialPort other(QString::fromStdString(connection.emulator->slavePath()));
    EXPECT_TRUE(other.open(QIODevice::ReadWrite)) << "the port is still held: " << other.errorString().toStdString();
    other.close();
    EXPECT_FALSE(connection.link.request(kUploadCommand));
    EXPECT_EQ(connection.owner.errors, std::vector<int>{kNoWorkerCode});

    connection.link.setLineSetup(CCommLink::setUpLine);
    ASSERT_TRUE(connection.link.connect());
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    EXPECT_TRUE(waitFor([&] { return connection.owner.completions == 1; }));
}

TEST(CommLink, StopWhileIdleEndsTheWorkerAndClosesThePort)
{
    Connection connection(EmulatorConfig{generateResultSet(1), {}, 0});
    ASSERT_TRUE(connection.link.connect());
    EXPECT_TRUE(connection.link.hasWorker());
    connection.link.stop();
    EXPECT_FALSE(connection.link.hasWorker());
    // The port is free again: a second open would fail while the worker held it.
    QSerialPort other(QString::fromStdString(connection.emulator->slavePath()));
    EXPECT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    other.close();
    ASSERT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    EXPECT_TRUE(waitFor([&] { return connection.owner.completions == 1; }));
}

TEST(CommLink, StopDuringReceptionEndsItWithoutCompletion)
{
    EmulatorConfig config{generateResultSet(100), {}, 0};
    config.faults.pauseAt = replySize(50);
    config.faults.pauseMs = 2000;   // the stop comes inside it
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(waitFor([&] { return !connection.owner.progress.empty(); }));
    connection.link.stop();
    EXPECT_FALSE(connection.link.hasWorker());
    EXPECT_FALSE(connection.link.busy());
    pumpEvents(300);   // anything still queued for the owner must be dropped
    EXPECT_EQ(connection.owner.completions, 0);
    EXPECT_TRUE(connection.owner.errors.empty());
    EXPECT_FALSE(connection.link.request(kUploadCommand));
    EXPECT_EQ(connection.owner.errors, std::vector<int>{kNoWorkerCode});
}

TEST(CommLink, ProgressOfARequestEndedMeanwhileIsDropped)
{
    EmulatorConfig config{generateResultSet(10), {}, 0};
    config.faults.stopAfter = replySize(5) + 10;
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(zepa::test::waitForProgressReport(connection.link));
    connection.owner.fireWatchdog();   // just as the report was on its way
    EXPECT_TRUE(connection.owner.timedOut);
    pumpEvents(200);
    EXPECT_TRUE(connection.owner.progress.empty()) << "progress " << connection.owner.progress.front();
}

TEST(CommLink, WatchdogFiringAsTheReplyCompletesLeavesTheCompletion)
{
    EmulatorConfig config{generateResultSet(3), {}, 0};
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(zepa::test::waitForFinalReport(connection.link));
    connection.owner.fireWatchdog();
    EXPECT_FALSE(connection.owner.timedOut);
    ASSERT_TRUE(waitFor([&] { return connection.owner.completions == 1; }));
    EXPECT_TRUE(sameBytes(*connection.owner.completed, config.set, 3));
}

// A stop that gives up at once leaves the worker running for a moment: the
// next connect must never destroy it (Qt aborts), and refuses with the port's
// message while it runs.
TEST(CommLink, ConnectAfterAStopThatGaveUpNeverDestroysTheRunningWorker)
{
    Connection connection(EmulatorConfig{generateResultSet(1), {}, 0});
    ASSERT_TRUE(connection.link.connect());
    connection.link.setStopBound(std::chrono::milliseconds(0));
    for (int attempt = 0; attempt < 20; ++attempt) {
        connection.link.stop();
        if (!connection.link.connect()) {
            EXPECT_EQ(connection.owner.messages.back(), openPortFailedText(connection.link.port()));
            EXPECT_TRUE(waitFor([&] { return !connection.link.hasWorker(); }));
        }
    }
    // Once the old worker has ended, the port is free again.
    connection.link.setStopBound(std::chrono::milliseconds(5000));
    EXPECT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    EXPECT_TRUE(waitFor([&] { return connection.owner.completions == 1; }));
}

}  // namespace
