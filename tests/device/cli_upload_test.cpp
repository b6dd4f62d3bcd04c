// zepa-cli upload against the emulator on a pty: served from a thread of the
// test, and once as the two real programs talking to each other.

#include "device/device_texts.h"
#include "files/result_file.h"
#include "device_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>


namespace {

using namespace zepa;

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the real zepa-cli (the emulator may be on a thread of this test).
CliRun runUpload(const QStringList& args)
{
    QProcess cli;
    cli.start(QStringLiteral(ZEPA_BUILD_DIR "/src/app/zepa-cli"), QStringList{QStringLiteral("upload")} + args);
    if (!cli.waitForFinished(15000)) {
        cli.kill();
        cli.waitForFinished();
        return {-1, {}, "zepa-cli did not end"};
    }
    return {cli.exitCode(), cli.readAllStandardOutput().toStdString(), cli.readAllStandardError().toStdString()};
}

std::string fileBytes(const QString& path)
{
    QFile file(path);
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
    EXPECT_EQ(run.out, (output + QStringLiteral(".tsi\n")).toStdString());
    EXPECT_EQ(fileBytes(output + QStringLiteral(".tsi")), writeResultFile(set));
}

struct FailureCase {
    const char* name;
    ReplyFaults faults;
    const char* port;   // nullptr: the emulator's
    std::string message;
};

class CliUploadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CliUploadFailure, ExitsWithTheTrimmedMessageAndWritesNothing)
{
    const FailureCase& c = GetParam();
    auto emulator = zepa::test::startEmulator(EmulatorConfig{generateResultSet(3), c.faults, 0});
    const QString port = QString::fromLatin1(c.port ? c.port : emulator->slavePath().c_str());
    QTemporaryDir dir;
    const CliRun run = runUpload({QStringLiteral("--port"), port, dir.filePath(QStringLiteral("out.tsi"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

ReplyFaults countOver100()
{
    ReplyFaults faults;
    faults.countOverride = 101;
    return faults;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CliUploadFailure,
    ::testing::Values(FailureCase{"countOver100", countOver100(), nullptr, "Device receive error!\n"},
                      FailureCase{"portMissing", {}, "/dev/pts/no-such-terminal",
                                  "Open COM:/dev/pts/no-such-terminal failed!\nDevice connection failed!\n"},
                      FailureCase{"portNumberZero", {}, "COM0", "PortNO:0  is error!\nDevice connection failed!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliUpload, WrongUsage)
{
    EXPECT_EQ(runUpload({}).status, 2);
    EXPECT_EQ(runUpload({QStringLiteral("a.tsi"), QStringLiteral("b.tsi")}).status, 2);
    EXPECT_EQ(runUpload({QStringLiteral("--port")}).status, 2);
    EXPECT_EQ(runUpload({QStringLiteral("a.tsi"), QStringLiteral("--time"), QStringLiteral("x")}).status, 2);
}

TEST(CliUpload, TheProgramsTalkThroughAPty)
{
    const QString build = QStringLiteral(ZEPA_BUILD_DIR);
    QProcess tester;
    tester.start(build + QStringLiteral("/src/device/zepa-tester-emulator"),
                 {QStringLiteral("--records"), QStringLiteral("3"), QStringLiteral("--rate"), QStringLiteral("0"),
                  QStringLiteral("--corrupt-record"), QStringLiteral("1")});
    ASSERT_TRUE(tester.waitForReadyRead(5000));
    const QString port = QString::fromLatin1(tester.readLine()).trimmed();
    ASSERT_TRUE(port.startsWith(QStringLiteral("/dev/"))) << port.toStdString();

    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("up.tsi"));
    QProcess cli;
    cli.start(build + QStringLiteral("/src/app/zepa-cli"),
              {QStringLiteral("upload"), QStringLiteral("--port"), port, output});
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    tester.terminate();
    tester.waitForFinished(5000);

    ResultSet saved{};
    ASSERT_EQ(readResultFile(std::filesystem::path(output.toStdU16String()), saved), ReadOutcome::Opened);
    EXPECT_EQ(saved.count, 3);
    EXPECT_EQ(saved.records[1].pinCount, kDamagedPinCount);
    EXPECT_NE(saved.records[0].pinCount, kDamagedPinCount);
}

}  // namespace
