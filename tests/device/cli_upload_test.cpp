// zepa-cli upload against the emulator on a pty: served from a thread of the
// test, and once as the two real programs talking to each other.

#include "cli/cli_commands.h"
#include "cli_run.h"
#include "device/device_texts.h"
#include "device/qt_port_finder.h"
#include "device/upload_protocol.h"
#include "device_test_support.h"
#include "files/result_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <sstream>

namespace {

using namespace zepa;

// Runs the real zepa-cli (the emulator may be on a thread of this test).
// The archive is not these tests' subject: nothing is archived.
CliRun runUpload(const QStringList& args)
{
    // The sub-command and --no-archive go in front, so callers pass just the arguments under test.
    return runZepaCli(QStringList{QStringLiteral("upload"), QStringLiteral("--no-archive")} + args, {}, 15000);
}

std::string fileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty string, which then fails the comparison with the expected
    // bytes instead of ending the test.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

TEST(CliUpload, SavesTheReceivedSetAsSaveDoes)
{
    const ResultSet set = generateResultSet(12);
    auto emulator = zepa::test::startEmulator(EmulatorConfig{set, {}, 0});
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("upload"));
    const CliRun run = runUpload({QStringLiteral("--port"), QString::fromStdString(emulator->slavePath()), output,
                                  QStringLiteral("--time"), QStringLiteral("0")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The output name is given without an extension: the command adds .tsi and prints the final
    // path on stdout, so a script can pick it up.
    EXPECT_EQ(run.out, (output + QStringLiteral(".tsi\n")).toStdString());
    EXPECT_EQ(fileBytes(output + QStringLiteral(".tsi")), writeResultFile(set));
}

// A garbled line: the records are saved as they came, and stderr says what
// the success is worth beside it (and nothing when few are damaged).
TEST(CliUpload, AReplyMostlyDamagedIsSavedWithAWarning)
{
    // Nine damaged records of ten bring the warning, and exactly half do not, so the limit lies
    // above five.
    for (const int damaged : {9, 5}) {
        SCOPED_TRACE(damaged);
        ResultSet set = generateResultSet(10);
        // XOR with a non-zero constant always changes the byte, so each of these checksums differs
        // from the generated one.
        for (int slot = 0; slot < damaged; ++slot)
            set.records[slot].checksum ^= 0x5A;
        auto emulator = zepa::test::startEmulator(EmulatorConfig{set, {}, 0});
        QTemporaryDir dir;
        const CliRun run = runUpload({QStringLiteral("--port"), QString::fromStdString(emulator->slavePath()),
                                      dir.filePath(QStringLiteral("out.tsi"))});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string warning = "9 of 10 results are damaged: check the cable and the tester\n";
        // For 5 damaged records the expected end is the count line alone; a warning after it would
        // make the comparison fail.
        const std::string tail = "received 10 results\n" + std::string(damaged == 9 ? warning : "");
        EXPECT_TRUE(run.err.size() >= tail.size() && run.err.ends_with(tail)) << run.err;
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out.tsi"))));
    }
}

// One way an upload can fail. The message need only occur somewhere in stderr, since other lines
// may stand around it.
struct FailureCase {
    const char* name;
    ReplyFaults faults;
    const char* port;   // nullptr: the emulator's
    std::string message;
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class CliUploadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CliUploadFailure, ExitsWithTheTrimmedMessageAndWritesNothing)
{
    const FailureCase& c = GetParam();
    // The emulator runs for every row, also for those that name another port, so that its path is
    // there when port is null.
    auto emulator = zepa::test::startEmulator(EmulatorConfig{generateResultSet(3), c.faults, 0});
    const QString port = QString::fromLatin1(c.port ? c.port : emulator->slavePath().c_str());
    QTemporaryDir dir;
    const CliRun run = runUpload({QStringLiteral("--port"), port, dir.filePath(QStringLiteral("out.tsi"))});
    // 1 is a failed upload; wrong usage exits with 2, as the WrongUsage test expects.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The directory is new and empty, so an entry found here was left by the failed command.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

ReplyFaults countOver100()
{
    ReplyFaults faults;
    // One more than the 100 results the function's name sets as the limit.
    faults.countOverride = 101;
    return faults;
}

ReplyFaults noReply()
{
    ReplyFaults faults;
    faults.noReply = true;
    return faults;
}

// A timeout is not a receive error: each has its own text.
INSTANTIATE_TEST_SUITE_P(
    Failures, CliUploadFailure,
    ::testing::Values(FailureCase{"countOver100", countOver100(), nullptr, "Device receive error!\n"},
                      FailureCase{"noReply", noReply(), nullptr, "Receive timeout, Please refresh device!\n"},
                      FailureCase{"portMissing",
                                  {},
                                  "/dev/pts/no-such-terminal",
                                  "Open COM:/dev/pts/no-such-terminal failed!\n"
                                  "No such file or directory: there is no device /dev/pts/no-such-terminal. "
                                  "Check the port's name, or plug the tester in, then try again.\n"
                                  "Device connection failed!\n"},
                      FailureCase{"portNumberZero", {}, "COM0", "PortNO:0  is error!\nDevice connection failed!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// In turn: no output path, two paths, an option without its value, and a time that is not a
// number. Each is refused with status 2, and no tester is needed.
TEST(CliUpload, WrongUsage)
{
    EXPECT_EQ(runUpload({}).status, 2);
    EXPECT_EQ(runUpload({QStringLiteral("a.tsi"), QStringLiteral("b.tsi")}).status, 2);
    EXPECT_EQ(runUpload({QStringLiteral("--port")}).status, 2);
    EXPECT_EQ(runUpload({QStringLiteral("a.tsi"), QStringLiteral("--time"), QStringLiteral("x")}).status, 2);
}

// The two real programs, the tester answering from a file whose checksums were
// summed by hand (tests/data/device/README.md): the rule meets values no code
// of the program computed.
TEST(CliUpload, TheProgramsTalkThroughAPtyAndChecksumsHoldEndToEnd)
{
    const QString build = QStringLiteral(ZEPA_BUILD_DIR);
    // QProcess kills a program still running when it is destroyed, so an assertion that returns
    // early does not leave the emulator behind.
    QProcess tester;
    tester.start(build + QStringLiteral("/src/emulator/zepa-tester-emulator"),
                 {QStringLiteral("--file"), QStringLiteral(ZEPA_TEST_DATA_DIR "/device/hand_checksums.tsi"),
                  QStringLiteral("--rate"), QStringLiteral("0")});
    // The emulator prints the path of its pty as its first line. The upload cannot start before
    // that line is read, because the path is its --port.
    ASSERT_TRUE(tester.waitForReadyRead(5000));
    const QString port = QString::fromLatin1(tester.readLine()).trimmed();
    ASSERT_TRUE(port.startsWith(QStringLiteral("/dev/"))) << port.toStdString();

    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("up.tsi"));
    QProcess cli;
    cli.start(build + QStringLiteral("/src/cli/zepa-cli"),
              {QStringLiteral("upload"), QStringLiteral("--port"), port, output});
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    tester.terminate();
    tester.waitForFinished(5000);

    ResultSet saved{};
    // Checked before the records are looked at: after a failed read the set would hold nothing
    // worth comparing.
    ASSERT_EQ(readResultFile(std::filesystem::path(output.toStdU16String()), saved), ReadOutcome::Opened);
    ASSERT_EQ(saved.count, 4);
    // Slot 1 is the damaged record: its pin count comes back as kDamagedPinCount, while its
    // checksum 0x04 and spare 0x22 are kept as received.
    const int pins[] = {2, kDamagedPinCount, 3, 1};
    const int checksums[] = {0x03, 0x04, 0x06, 0x01};
    // The last spare is compared as 255, so a byte read as signed, giving -1, would fail.
    const int spares[] = {0x11, 0x22, 0x33, 0xFF};
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_EQ(saved.records[slot].pinCount, pins[slot]);
        EXPECT_EQ(saved.records[slot].checksum, checksums[slot]);
        EXPECT_EQ(saved.records[slot].spare, spares[slot]);
    }
}

// Without --port, discovery finds the tester (here a finder that hands out the pty).
class CliUploadDiscovery : public ::testing::Test {
protected:
    // The installed finder is a plain pointer to an object the fixture owns. GoogleTest calls
    // TearDown before it destroys the fixture, so the pointer is withdrawn while the object still
    // exists.
    void TearDown() override { installPortFinder(nullptr); }

    // Neither case waits for the watchdog.
    CliRun runInProcess(const std::string& device, EmulatorConfig config, const QString& output)
    {
        emulator = zepa::test::startEmulator(std::move(config));
        // The word "emulator" stands for the pty's path, which is not known until the emulator has
        // started. Any other text is handed out as it is, and an empty one means that no tester is
        // found.
        finder = std::make_unique<zepa::test::FixedPortFinder>(device == "emulator" ? emulator->slavePath() : device);
        installPortFinder(finder.get());
        std::ostringstream out, err;
        // Called in this process, not through runUpload: a finder installed here would not exist
        // in a child process.
        const int status = runUploadCommand({output, QStringLiteral("--time"), QStringLiteral("0")},
                                            CliStreams{out, err}, zepa::test::kPatientWatchdogMs);
        return {status, out.str(), err.str()};
    }

    // Members, not locals of runInProcess, because the tests read the pty's path and the finder's
    // run count after it has returned.
    std::unique_ptr<PtyTesterEmulator> emulator;
    std::unique_ptr<zepa::test::FixedPortFinder> finder;
};

TEST_F(CliUploadDiscovery, FindsTheTesterAndReportsProgressOnTheWay)
{
    EmulatorConfig config{generateResultSet(10), {}, 0};
    // Without the pause the whole reply could arrive in one read, and no 50% line would be
    // certain.
    config.faults.pauseAt = replySize(5);   // half the records, then several receive cycles of nothing
    config.faults.pauseMs = 500;
    QTemporaryDir dir;
    const CliRun run = runInProcess("emulator", config, dir.filePath(QStringLiteral("found")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(finder->runs, 1);
    // runInProcess takes the configuration by value, so config.set is still the set that was sent.
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("found.tsi"))), writeResultFile(config.set));

    // "ZEPA-k Series  Port:...", then rising "received N%" lines (50 % at the pause), then the count.
    std::istringstream lines(run.err);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "ZEPA-k Series  Port:" + emulator->slavePath());
    std::vector<int> percents;
    // The count line also begins with "received ", so it is the closing % that tells them apart.
    // The first line that is no percentage ends the loop and stays in `line` for the check below.
    // "received " has 9 characters: "received 50%" leaves "50%", and stoi stops at the sign.
    while (std::getline(lines, line) && line.rfind("received ", 0) == 0 && line.back() == '%')
        percents.push_back(std::stoi(line.substr(9)));
    EXPECT_EQ(line, "received 10 results");
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // Sorted and without equal neighbours together mean strictly rising.
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end()) << "a value repeated";
    // Progress is reported in steps of 5 and stops short of 100: the count line takes the place of
    // a last percentage.
    for (int percent : percents)
        EXPECT_TRUE(percent % 5 == 0 && percent < 100) << percent;
    EXPECT_NE(std::find(percents.begin(), percents.end(), 50), percents.end()) << run.err;
}

TEST_F(CliUploadDiscovery, NoTesterFoundIsAFailedConnection)
{
    QTemporaryDir dir;
    // The emulator is running, but the finder reports nothing, so the command must fail without
    // trying a port by itself.
    const CliRun run = runInProcess("", EmulatorConfig{generateResultSet(1), {}, 0}, dir.filePath(QStringLiteral("x")));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Device connection failed!\n"), std::string::npos) << run.err;
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}   // namespace
