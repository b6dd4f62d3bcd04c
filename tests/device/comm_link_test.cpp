// The serial link through a real pseudo-terminal to the tester emulator.

#include "device/comm_link.h"
#include "device/device_texts.h"
#include "device/upload_protocol.h"
#include "device_test_support.h"

#include <QSerialPort>
#include <QTimer>

#include <cstring>
#include <optional>
#include <vector>

namespace {

using namespace zepa;
using zepa::test::pumpEvents;
using zepa::test::waitFor;

// Owner that records what the link delivers; its watchdog ends the request
// the way the upload dialog does.
class RecordingOwner final : public CommLinkOwner {
public:
    explicit RecordingOwner(CCommLink& link) : link_(link)
    {
        watchdog_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            watchdog_.stop();
            link_.setBusy(0);
            timedOut = true;
        });
    }
    void commError(int code) override { errors.push_back(code); }
    void commProgress(int value) override { progress.push_back(value); }
    void commComplete(const ResultSet& received) override
    {
        completed = received;
        ++completions;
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
    int completions = 0;
    bool timedOut = false;

private:
    CCommLink& link_;
    QTimer watchdog_;
};

struct Connection {
    explicit Connection(EmulatorConfig config) : emulator(zepa::test::startEmulator(std::move(config)))
    {
        link.setDevice(&owner, PortId{0, emulator->slavePath()});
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
    double bytesPerSecond;   // 0: the whole reply at once
};

class UploadTest : public ::testing::TestWithParam<UploadCase> {};

TEST_P(UploadTest, DeliversTheTestersSetWithRisingProgress)
{
    const UploadCase& c = GetParam();
    EmulatorConfig config{generateResultSet(c.records), {}, c.bytesPerSecond};
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    ASSERT_TRUE(connection.link.request(kUploadCommand));
    ASSERT_TRUE(waitFor([&] { return connection.owner.ended(); }));

    ASSERT_EQ(connection.owner.completions, 1);
    EXPECT_TRUE(connection.owner.errors.empty());
    EXPECT_TRUE(sameBytes(*connection.owner.completed, config.set, c.records));
    EXPECT_FALSE(connection.link.busy());
    EXPECT_FALSE(connection.owner.watchdogActive());
    if (c.records == 0)
        EXPECT_TRUE(connection.owner.progress.empty());
    for (std::size_t i = 1; i < connection.owner.progress.size(); ++i)
        EXPECT_LE(connection.owner.progress[i - 1], connection.owner.progress[i]);
    for (int value : connection.owner.progress)
        EXPECT_TRUE(value >= 0 && value <= 19) << value;
    if (c.bytesPerSecond > 0 && c.records == 100)
        EXPECT_GE(connection.owner.progress.size(), 5u) << "a paced reply arrives over several cycles";
}

INSTANTIATE_TEST_SUITE_P(Replies, UploadTest,
                         ::testing::Values(UploadCase{"none", 0, 0}, UploadCase{"one", 1, 0},
                                           UploadCase{"full", 100, 0}, UploadCase{"fullInPieces", 100, 40000},
                                           UploadCase{"oneInPieces", 1, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommLink, CorruptedRecordArrivesMarkedDamaged)
{
    EmulatorConfig config{generateResultSet(5), {}, 0};
    config.faults.corruptRecord = 2;
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(waitFor([&] { return connection.owner.ended(); }));
    ASSERT_EQ(connection.owner.completions, 1);
    const ResultSet& got = *connection.owner.completed;
    EXPECT_EQ(got.records[2].pinCount, kDamagedPinCount);
    EXPECT_EQ(got.records[1].pinCount, config.set.records[1].pinCount);
    EXPECT_EQ(got.records[3].pinCount, config.set.records[3].pinCount);
}

TEST(CommLink, SurplusAndIdleNoiseDoNotDisturbTheReply)
{
    EmulatorConfig config{generateResultSet(3), {}, 0};
    config.faults.surplus = 300;
    config.faults.noise = 40;   // also sent after each reply: only the purge keeps it out
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    for (int round = 1; round <= 2; ++round) {
        connection.link.request(kUploadCommand);
        ASSERT_TRUE(waitFor([&] { return connection.owner.completions == round; }));
        EXPECT_TRUE(sameBytes(*connection.owner.completed, config.set, 3)) << "round " << round;
        pumpEvents(50);   // the noise arrives in the idle input queue
    }
    EXPECT_TRUE(connection.owner.errors.empty());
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
    EXPECT_EQ(owner.messages, std::vector<std::string>{openPortFailedText(link.port())});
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
    EmulatorConfig config{generateResultSet(100), {}, 20000};
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(waitFor([&] { return connection.owner.progress.size() >= 2; }));
    connection.link.stop();
    EXPECT_FALSE(connection.link.hasWorker());
    EXPECT_FALSE(connection.link.busy());
    pumpEvents(300);   // anything still queued for the owner must be dropped
    EXPECT_EQ(connection.owner.completions, 0);
    EXPECT_TRUE(connection.owner.errors.empty());
    EXPECT_FALSE(connection.link.request(kUploadCommand));
    EXPECT_EQ(connection.owner.errors, std::vector<int>{kNoWorkerCode});
}

// The watchdog cases below take the real 3 s or more each.
TEST(CommLink, PausesShorterThanTheWatchdogDoNotEndTheReply)
{
    // 4 s in all, but no gap of 3 s: only restarts after each read keep it alive.
    EmulatorConfig config{generateResultSet(10), {}, 2000};
    config.faults.pauseAt = 1000;
    config.faults.pauseMs = 2700;
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(waitFor([&] { return connection.owner.ended(); }, 10000));
    EXPECT_FALSE(connection.owner.timedOut);
    ASSERT_EQ(connection.owner.completions, 1);
    EXPECT_TRUE(sameBytes(*connection.owner.completed, config.set, 10));
}

TEST(CommLink, ReplyOneByteShortEndsInTheWatchdogAndTheLinkServesAgain)
{
    EmulatorConfig config{generateResultSet(2), {}, 0};
    config.faults.stopAfter = replySize(2) - 1;
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(waitFor([&] { return connection.owner.ended(); }, 8000));
    EXPECT_TRUE(connection.owner.timedOut);
    EXPECT_EQ(connection.owner.completions, 0);
    EXPECT_FALSE(connection.owner.progress.empty());
    ASSERT_TRUE(waitFor([&] { return connection.emulator->replyBytesSent() == replySize(2) - 1; }));

    // A new request on the same connection is served (and cut short again).
    connection.owner.timedOut = false;
    EXPECT_TRUE(connection.link.request(kUploadCommand));
    EXPECT_TRUE(waitFor([&] { return connection.emulator->requestsSeen() == 2; }));
    connection.link.setBusy(0);
}

TEST(CommLink, HangUpMidReplyEndsInTheWatchdog)
{
    EmulatorConfig config{generateResultSet(20), {}, 0};
    config.faults.hangUpAfter = 1000;
    Connection connection(config);
    ASSERT_TRUE(connection.link.connect());
    connection.link.request(kUploadCommand);
    ASSERT_TRUE(waitFor([&] { return connection.owner.ended(); }, 8000));
    EXPECT_TRUE(connection.owner.timedOut);
    EXPECT_EQ(connection.owner.completions, 0);
    EXPECT_TRUE(connection.emulator->hungUp());
}

}  // namespace
