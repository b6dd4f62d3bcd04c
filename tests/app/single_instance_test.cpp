// One running instance per program name, with real processes of the real
// program (offscreen). Each program writes what it does to a log file of its
// own (ZEPA_TEST_LOG): "shown" once its main window is up, "forward <window>"
// each time a later start brings it forward.

#include "app/hand_over.h"
#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

const QString kProgram = QStringLiteral(ZEPA_BUILD_DIR "/src/app/zepa");
constexpr int kWaitMs = 15000;

// A private home and runtime folder, so these runs meet no other instance.
class Session {
public:
    Session()
    {
        QDir(dir_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // A copy of the program at `relativePath` inside the session folder.
    QString copyOfProgram(const QString& relativePath) const
    {
        const QString target = path(relativePath);
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(kProgram, target)) << target.toStdString();
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return target;
    }

    // Starts `program` with its own log file `logName`.
    std::unique_ptr<QProcess> start(const QString& program, const QString& logName,
                                    const QStringList& arguments = {}) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZEPA_TEST_LOG"), path(logName));
        process->setProcessEnvironment(env);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(kWaitMs)) << program.toStdString();
        return process;
    }

    QStringList log(const QString& logName) const
    {
        QFile file(path(logName));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool waitForLogLine(const QString& logName, const QString& line) const
    {
        return QTest::qWaitFor([&] { return log(logName).contains(line); }, kWaitMs);
    }

private:
    QTemporaryDir dir_;
};

void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(kWaitMs);
}

struct LaterStart {
    const char* name;
    const char* programPath;   // empty: the real program; else a copy in the session folder
    bool runsBeside;
};

const LaterStart kLaterStarts[] = {
    {"the same program again", "", false},
    {"a copy under the same name in another folder", "elsewhere/zepa", false},
    {"a copy under another name", "zepa-second", true},
};

TEST(SingleInstance, ALaterStartEndsAndBringsTheRunningOneForwardUnlessItsNameDiffers)
{
    for (const LaterStart& c : kLaterStarts) {
        SCOPED_TRACE(c.name);
        Session session;
        auto first = session.start(kProgram, QStringLiteral("first.log"));
        ASSERT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), QStringLiteral("shown")));

        const QString program = *c.programPath ? session.copyOfProgram(QLatin1String(c.programPath)) : kProgram;
        auto later = session.start(program, QStringLiteral("later.log"));
        if (c.runsBeside) {
            EXPECT_TRUE(session.waitForLogLine(QStringLiteral("later.log"), QStringLiteral("shown")));
            EXPECT_EQ(later->state(), QProcess::Running);
            stop(*later);
            EXPECT_TRUE(session.log(QStringLiteral("first.log")).filter(QStringLiteral("forward")).isEmpty());
        } else {
            // It ends by itself, quietly, having shown nothing.
            ASSERT_TRUE(later->waitForFinished(kWaitMs));
            EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(later->exitCode(), 0);
            EXPECT_EQ(later->readAllStandardOutput(), QByteArray());
            EXPECT_EQ(later->readAllStandardError(), QByteArray());
            EXPECT_TRUE(session.log(QStringLiteral("later.log")).isEmpty());
            EXPECT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), QStringLiteral("forward mainWindow")));
        }
        EXPECT_EQ(first->state(), QProcess::Running);
        stop(*first);
    }
}

TEST(SingleInstance, ACrashedInstanceDoesNotKeepTheNextStartOut)
{
    Session session;
    auto crashed = session.start(kProgram, QStringLiteral("crashed.log"));
    ASSERT_TRUE(session.waitForLogLine(QStringLiteral("crashed.log"), QStringLiteral("shown")));
    stop(*crashed);   // SIGKILL: the lock file and the socket stay behind

    auto next = session.start(kProgram, QStringLiteral("next.log"));
    EXPECT_TRUE(session.waitForLogLine(QStringLiteral("next.log"), QStringLiteral("shown")));
    EXPECT_EQ(next->state(), QProcess::Running);

    // And it is the running instance now: a later start reaches it.
    auto later = session.start(kProgram, QStringLiteral("later.log"));
    EXPECT_TRUE(later->waitForFinished(kWaitMs));
    EXPECT_TRUE(session.waitForLogLine(QStringLiteral("next.log"), QStringLiteral("forward mainWindow")));
    stop(*next);
}

// Where file names ignore case (Windows), zepa.exe and Zepa.exe are one program;
// where the folder is the user's own, no user id is needed to keep users apart.
TEST(InstanceFileName, FoldsCaseWhereNamesIgnoreItAndTagsTheUserWhereGiven)
{
    struct Case {
        const char* name;
        const char* user;
        bool namesIgnoreCase;
        const char* suffix;
        const char* fileName;
    };
    const Case cases[] = {
        {"zepa", "1000", false, "lock", "zepa-1000.lock"},
        {"Zepa", "1000", false, "socket", "Zepa-1000.socket"},
        {"Zepa", "", true, "lock", "zepa.lock"},
        {"ZEPA", "", true, "socket", "zepa.socket"},
        {"Kabel-\u00dc", "", true, "lock", "kabel-\u00fc.lock"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instanceFileName(QString::fromUtf8(c.name), QString::fromUtf8(c.user), c.namesIgnoreCase, c.suffix),
                  QString::fromUtf8(c.fileName))
            << c.name;
}

}   // namespace

// A later start in this process (on a thread of its own, as it would block)
// and the running instance's server on the test's event loop: what the
// running one is asked to do, through a real local socket.
class HandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(running.claim());
        ASSERT_EQ(running.unguardedReason(), QString());
        QObject::connect(&running, &SingleInstance::openRequested,
                         [this](const QString& path) { events << QStringLiteral("open ") + path; });
        QObject::connect(&running, &SingleInstance::comeForwardRequested,
                         [this] { events << QStringLiteral("forward"); });
        QObject::connect(&running, &SingleInstance::portRequested,
                         [this](const QString& device) { events << QStringLiteral("port ") + device; });
    }

    // Starts again with `filePath` and `port`; true when the running instance took the requests.
    bool startAgain(const QString& filePath, const QString& port = {})
    {
        std::atomic<int> answered{-1};
        std::unique_ptr<QThread> later(QThread::create([&] {
            SingleInstance second(name);
            answered = second.claim()
                           ? 2
                           : int(second.askRunningInstanceForward(kWaitMs, filePath, port) == HandOverOutcome::Taken);
        }));
        later->start();
        const bool ended = QTest::qWaitFor([&] { return later->isFinished(); }, kWaitMs);
        later->wait();
        return ended && answered == 1;
    }

    // Speaks to the running instance as any program could, and waits until it hangs up.
    void sendRaw(const QByteArray& bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(serverPath());
        ASSERT_TRUE(socket.waitForConnected(kWaitMs));
        socket.write(bytes);
        socket.flush();
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, kWaitMs));
    }

    static QString serverPath()
    {
        return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
            .filePath(instanceFileName(name, QString::number(::getuid()), false, "socket"));
    }

    static inline const QString name = QStringLiteral("zepa-hand-over-test");
    SingleInstance running{name};
    QStringList events;
};

TEST_F(HandOver, ALaterStartWithAFileAsksToOpenItThenToComeForward)
{
    const QString path = QStringLiteral("/tmp/Kabel-\u00fc/line\nbreak 100%.tsi");
    ASSERT_TRUE(startAgain(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("open ") + path, QStringLiteral("forward")}));
}

TEST_F(HandOver, ALaterStartWithAPortHandsItOverBeforeAnythingElse)
{
    const QString file = QStringLiteral("/tmp/cable.tsi");
    const QString port = QStringLiteral("/dev/serial/by-id/odd name\n%");
    ASSERT_TRUE(startAgain(file, port));
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() == 3; }));
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("port ") + port, QStringLiteral("open ") + file, QStringLiteral("forward")}));

    events.clear();
    ASSERT_TRUE(startAgain(QString(), QStringLiteral("COM7")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("port COM7"), QStringLiteral("forward")}));
}

TEST_F(HandOver, ALaterStartWithoutAFileOnlyAsksToComeForward)
{
    ASSERT_TRUE(startAgain(QString()));
    QTest::qWait(50);
    EXPECT_EQ(events, QStringList{QStringLiteral("forward")});
}

// What comes through the socket is outside input: only a bounded line naming
// an absolute path is ever taken, and only as a file to open.
TEST_F(HandOver, AnythingButARequestIsLeftAlone)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a relative path", "open cable.tsi\n"},
        {"a command", "run rm -rf /\n"},
        {"a line without its end", "open /tmp/a.tsi"},
        {"a line over the bound", "open /" + QByteArray(int(zepa::kMaxHandOverLine), 'a') + "\n"},
        {"endless bytes without a line end", QByteArray(int(zepa::kMaxHandOverLine) * 2, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        sendRaw(c.bytes);
        QTest::qWait(20);
        EXPECT_EQ(events, QStringList());
    }
}

// Bytes without a line end are dropped as soon as they pass the bound, not
// left to the wait for a silent start (here longer than the test waits).
TEST(HandOverBound, EndlessBytesWithoutALineEndAreDroppedAtOnce)
{
    const QString name = QStringLiteral("zepa-hand-over-bound-test");
    SingleInstance running(name, nullptr, std::chrono::minutes(10));
    ASSERT_TRUE(running.claim());
    QStringList events;
    QObject::connect(&running, &SingleInstance::comeForwardRequested, [&] { events << QStringLiteral("forward"); });
    QObject::connect(&running, &SingleInstance::openRequested, [&](const QString& path) { events << path; });

    QLocalSocket socket;
    socket.connectToServer(running.serverPath());
    ASSERT_TRUE(socket.waitForConnected(kWaitMs));
    socket.write(QByteArray(int(zepa::kMaxHandOverLine) * 2, 'a'));
    socket.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(events, QStringList());
}

// An older later start says nothing and waits to be hung up on: it is a request to come forward.
TEST_F(HandOver, SilenceIsARequestToComeForward)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    ASSERT_TRUE(socket.waitForConnected(kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(events, QStringList{QStringLiteral("forward")});
}

TEST_F(HandOver, TheSocketIsThisUsersAlone)
{
    const QFileInfo socket(serverPath());
    ASSERT_TRUE(socket.exists());
    EXPECT_EQ(socket.ownerId(), ::getuid());
    EXPECT_EQ(socket.permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                     | QFile::ExeOther),
              QFile::Permissions());
}

// The real program: a later `zepa FILE` ends, and the running one opens the file
// and comes forward. Its log tells: "opened <rows> <path>".
TEST(SingleInstance, ALaterStartHandsItsFileToTheRunningOne)
{
    Session session;
    auto first = session.start(kProgram, QStringLiteral("first.log"));
    ASSERT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), QStringLiteral("shown")));

    const QString fixture = QStringLiteral(ZEPA_TEST_DATA_DIR "/files/worked_example.tsi");
    QProcess later;
    later.setWorkingDirectory(QStringLiteral(ZEPA_TEST_DATA_DIR));
    later.setProcessEnvironment(first->processEnvironment());
    later.start(kProgram, {QStringLiteral("files/worked_example.tsi")});   // relative: handed over as a full path
    ASSERT_TRUE(later.waitForFinished(kWaitMs));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), QStringLiteral("opened 2 ") + fixture));
    EXPECT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), QStringLiteral("forward mainWindow")));
    stop(*first);
}

// A later `zepa --port DEVICE`: the running one's Upload finds that device from
// then on, in place of discovery or of the port it was started with.
TEST(SingleInstance, ALaterStartHandsItsPortToTheRunningOne)
{
    Session session;
    auto first =
        session.start(kProgram, QStringLiteral("first.log"), {QStringLiteral("--port"), QStringLiteral("/dev/ttyS0")});
    ASSERT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), QStringLiteral("shown")));

    for (const QString device : {QStringLiteral("/dev/ttyUSB7"), QStringLiteral("/dev/ttyACM1")}) {
        QProcess later;
        later.setProcessEnvironment(first->processEnvironment());
        later.start(kProgram, {QStringLiteral("--port"), device});
        ASSERT_TRUE(later.waitForFinished(kWaitMs));
        EXPECT_EQ(later.exitCode(), 0);
        EXPECT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), QStringLiteral("port ") + device));
    }
    stop(*first);
}

namespace {

// A FIFO with no writer in the session folder.
QString makeFifo(const Session& session)
{
    const QString path = session.path(QStringLiteral("pipe.tsi"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
}

QString fifoMessage(const QString& path)
{
    return QStringLiteral("message Open file failed! ") + path + QStringLiteral(" is a FIFO (named pipe), not a file.");
}

}   // namespace

// A FIFO, given at start or handed over, gets Open's message; the window never
// waits on it, so later starts still reach it.
TEST(SingleInstance, AFifoGivenAtStartOrHandedOverIsRefusedAndTheWindowStaysAlive)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "given at start" : "handed over");
        Session session;
        const QString fifo = makeFifo(session);
        auto first = session.start(kProgram, QStringLiteral("first.log"), atStart ? QStringList{fifo} : QStringList());
        ASSERT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), QStringLiteral("shown")));
        if (!atStart) {
            auto handing = session.start(kProgram, QStringLiteral("handing.log"), {fifo});
            ASSERT_TRUE(handing->waitForFinished(kWaitMs));
            EXPECT_EQ(handing->exitCode(), 0);
        }
        EXPECT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), fifoMessage(fifo)))
            << session.log(QStringLiteral("first.log")).join(QLatin1Char('|')).toStdString();

        auto later = session.start(kProgram, QStringLiteral("later.log"));
        ASSERT_TRUE(later->waitForFinished(kWaitMs));
        EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().constData();
        EXPECT_FALSE(session.log(QStringLiteral("first.log")).filter(QStringLiteral("forward")).isEmpty());
        stop(*first);
    }
}

// A running window that does not answer (here: stopped) loses no file silently.
TEST(SingleInstance, ALaterStartWhoseHandOverFailsSaysSoAndFails)
{
    Session session;
    auto first = session.start(kProgram, QStringLiteral("first.log"));
    ASSERT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), QStringLiteral("shown")));
    ASSERT_EQ(::kill(pid_t(first->processId()), SIGSTOP), 0);

    const QString file = session.path(QStringLiteral("cable.tsi"));
    auto later = session.start(kProgram, QStringLiteral("later.log"), {file});
    ASSERT_TRUE(later->waitForFinished(kWaitMs));
    EXPECT_EQ(later->exitCode(), 1);
    EXPECT_EQ(later->readAllStandardError(),
              "zepa: the running zepa did not answer; " + QFile::encodeName(file) + " was not opened\n");
    ::kill(pid_t(first->processId()), SIGCONT);
    stop(*first);
}

// Linux names are bytes: a file whose name is not UTF-8 opens when given at
// start and when handed over. The shell makes the name's bytes.
TEST(SingleInstance, AFileWhoseNameIsNotUtf8OpensGivenAtStartOrHandedOver)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "given at start" : "handed over");
        Session session;
        const QByteArray name = QFile::encodeName(session.path(QStringLiteral("Kabel-"))) + "\xFC.tsi";
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZEPA_TEST_DATA_DIR "/files/worked_example.tsi"),
                                session.path(QStringLiteral("plain.tsi"))));
        ASSERT_EQ(::rename(QFile::encodeName(session.path(QStringLiteral("plain.tsi"))).constData(), name.constData()),
                  0);
        const QStringList byShell{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$1$(printf '\\374').tsi\""),
                                  kProgram, session.path(QStringLiteral("Kabel-"))};

        auto first = session.start(atStart ? QStringLiteral("/bin/sh") : kProgram, QStringLiteral("first.log"),
                                   atStart ? byShell : QStringList());
        ASSERT_TRUE(session.waitForLogLine(QStringLiteral("first.log"), QStringLiteral("shown")));
        if (!atStart) {
            auto handing = session.start(QStringLiteral("/bin/sh"), QStringLiteral("handing.log"), byShell);
            ASSERT_TRUE(handing->waitForFinished(kWaitMs));
            EXPECT_EQ(handing->exitCode(), 0);
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !session.log(QStringLiteral("first.log")).filter(QStringLiteral("opened 2 ")).isEmpty(); },
            kWaitMs))
            << session.log(QStringLiteral("first.log")).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(session.log(QStringLiteral("first.log")).filter(QStringLiteral("message")).isEmpty());
        stop(*first);
        ::unlink(name.constData());   // the session folder's clean-up cannot see it
    }
}
