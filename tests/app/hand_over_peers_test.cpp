// The single-instance hand-over against another local user, with real
// processes: `zepa` as this user (root in CI), and a program at its names run
// as "nobody". Everything both need lives in a scratch folder outside the
// checkout that "nobody" can reach (the checkout may sit in a 0700 folder).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

const QString kZepa = QStringLiteral(ZEPA_BUILD_DIR "/src/app/zepa");
const QString kPeer = QStringLiteral(ZEPA_BUILD_DIR "/tests/app/hand_over_peer");
const QString kFixture = QStringLiteral(ZEPA_TEST_DATA_DIR "/files/worked_example.tsi");
constexpr int kWaitMs = 15000;

class HandOverPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        const passwd* nobody = ::getpwnam("nobody");
        const group* nogroup = ::getgrnam("nogroup");
        if (::getuid() != 0 || nobody == nullptr || nogroup == nullptr)
            GTEST_SKIP() << "needs root and the user nobody to run a second user";
        strangerId = QStringLiteral("%1:%2").arg(nobody->pw_uid).arg(nogroup->gr_gid);
        stranger = QString::number(nobody->pw_uid);
        ASSERT_TRUE(scratch.isValid());
        QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                  | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        ASSERT_TRUE(QFile::copy(kPeer, path("peer")));
        QFile::setPermissions(path("peer"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        ASSERT_TRUE(QFile::copy(kFixture, path("good.tsi")));
    }

    void TearDown() override
    {
        for (auto& process : running) {
            process->kill();
            process->waitForFinished(kWaitMs);
        }
    }

    QString path(const QString& name) const { return scratch.filePath(name); }

    // A folder of `mode`, owned by the stranger when `strangers`.
    QString folder(const QString& name, mode_t mode, bool strangers = false) const
    {
        const QByteArray bytes = QFile::encodeName(path(name));
        EXPECT_EQ(::mkdir(bytes.constData(), mode), 0);
        EXPECT_EQ(::chmod(bytes.constData(), mode), 0);
        if (strangers)
            EXPECT_EQ(::chown(bytes.constData(), ::getpwnam("nobody")->pw_uid, ::getgrnam("nogroup")->gr_gid), 0);
        return path(name);
    }

    // The peer program, as the stranger unless `asThisUser`; running until the test ends.
    QProcess& startPeer(const QStringList& args, bool asThisUser = false)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env;
        env.insert(QStringLiteral("TMPDIR"), path("tmp"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        if (asThisUser)
            process->start(path("peer"), args);
        else
            process->start(QStringLiteral("/usr/bin/setpriv"),
                           QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                       QStringLiteral("--clear-groups"), path("peer")}
                               + args);
        EXPECT_TRUE(process->waitForStarted(kWaitMs));
        running.push_back(std::move(process));
        return *running.back();
    }

    static bool waitForOutput(QProcess& process, const QByteArray& line, QByteArray& seen)
    {
        return QTest::qWaitFor(
            [&] {
                seen += process.readAllStandardOutput();
                return seen.contains(line);
            },
            kWaitMs);
    }

    // zepa as this user, with a scratch home and log; XDG_RUNTIME_DIR as given (empty: unset).
    QProcess& startZepa(const QString& runtime, const QStringList& args, bool exitWhenShown = false)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (!runtime.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("TMPDIR"), path("tmp"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("home/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZEPA_TEST_LOG"), path("zepa.log"));
        if (exitWhenShown)
            env.insert(QStringLiteral("ZEPA_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
        process->setProcessEnvironment(env);
        process->start(kZepa, args);
        EXPECT_TRUE(process->waitForStarted(kWaitMs));
        running.push_back(std::move(process));
        return *running.back();
    }

    QStringList log() const
    {
        QFile file(path("zepa.log"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir scratch{QDir::tempPath() + QStringLiteral("/zepa-peers-XXXXXX")};
    QString strangerId;   // "uid:gid"
    QString stranger;     // uid
    std::vector<std::unique_ptr<QProcess>> running;
};

// With no runtime folder of its own, the program once fell back to the shared
// temporary folder under names anyone could guess and plant first.
TEST_F(HandOverPeers, AStrangersLockAndSocketInTheSharedFolderGetNothing)
{
    folder(QStringLiteral("tmp"), 01777);
    folder(QStringLiteral("home"), 0700);
    const QString uid = QString::number(::getuid());
    // Every folder the program might take for its own, the stranger's already.
    folder(QStringLiteral("tmp/runtime-root"), 0700, true);
    folder(QStringLiteral("tmp/zepa-") + uid, 0777, true);
    QProcess& squatter = startPeer({QStringLiteral("listen"), path("tmp/zepa-" + uid + ".socket"),
                                    QStringLiteral("--lock"), path("tmp/zepa-" + uid + ".lock")});
    QByteArray said;
    ASSERT_TRUE(waitForOutput(squatter, "ready", said)) << said.constData();

    // It runs on its own, says why, and hands nothing to anyone.
    QProcess& zepa = startZepa(QString(), {path("good.tsi")}, true);
    ASSERT_TRUE(zepa.waitForFinished(kWaitMs));
    EXPECT_EQ(zepa.exitCode(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("opened 2 ") + path("good.tsi")))
        << log().join(QLatin1Char('|')).toStdString();
    const QByteArray err = zepa.readAllStandardError();
    EXPECT_TRUE(err.contains(QFile::encodeName(path("tmp/zepa-") + uid) + " belongs to another user"))
        << err.constData();
    said += squatter.readAllStandardOutput();
    EXPECT_FALSE(said.contains("received")) << said.constData();
}

// The user's own folder in the shared temporary folder, but open to others
// (0755 lets anyone reach a socket whose name can be guessed): it is not used
// and not repaired, and the program runs on its own. Every mode is checked in
// private_folder_test.
TEST_F(HandOverPeers, AnOwnFolderOpenToOthersIsNotUsed)
{
    folder(QStringLiteral("tmp"), 01777);
    folder(QStringLiteral("home"), 0700);
    const QString uid = QString::number(::getuid());
    folder(QStringLiteral("tmp/runtime-root"), 0700, true);   // so the program falls back to its own folder
    const QString own = folder(QStringLiteral("tmp/zepa-") + uid, 0755);

    QProcess& zepa = startZepa(QString(), {path("good.tsi")}, true);
    ASSERT_TRUE(zepa.waitForFinished(kWaitMs));
    EXPECT_EQ(zepa.exitCode(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("opened 2 ") + path("good.tsi")))
        << log().join(QLatin1Char('|')).toStdString();
    const QByteArray err = zepa.readAllStandardError();
    EXPECT_TRUE(err.contains(QFile::encodeName(own) + " is open to other users")) << err.constData();
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0755));
    EXPECT_TRUE(QDir(own).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
}

// A server that answers at the program's own socket but runs as someone else
// (bound by this user, listening as the stranger) is told nothing.
TEST_F(HandOverPeers, ALaterStartSendsNothingToAServerOfAnotherUser)
{
    folder(QStringLiteral("tmp"), 01777);
    folder(QStringLiteral("home"), 0700);
    const QString run = folder(QStringLiteral("run"), 0700);
    const QString uid = QString::number(::getuid());
    QProcess& impostor =
        startPeer({QStringLiteral("listen"), run + QStringLiteral("/zepa-") + uid + QStringLiteral(".socket"),
                   QStringLiteral("--lock"), run + QStringLiteral("/zepa-") + uid + QStringLiteral(".lock"),
                   QStringLiteral("--drop-to"), strangerId},
                  true);
    QByteArray said;
    ASSERT_TRUE(waitForOutput(impostor, "ready", said)) << said.constData();

    QProcess& zepa = startZepa(run, {path("good.tsi")});
    ASSERT_TRUE(zepa.waitForFinished(kWaitMs));
    EXPECT_EQ(zepa.exitCode(), 1);
    EXPECT_EQ(zepa.readAllStandardError(), "zepa: " + QFile::encodeName(run) + "/zepa-" + uid.toUtf8()
                                               + ".socket is another user's; nothing was handed over; "
                                               + QFile::encodeName(path("good.tsi")) + " was not opened\n");
    EXPECT_TRUE(log().isEmpty());
    said += impostor.readAllStandardOutput();
    EXPECT_FALSE(said.contains("received")) << said.constData();
}

// Should the folder ever be open to others, the running window still takes
// nothing from another user's connection: it hangs up at once.
TEST_F(HandOverPeers, TheRunningWindowTakesNothingFromAnotherUser)
{
    folder(QStringLiteral("tmp"), 01777);
    folder(QStringLiteral("home"), 0700);
    const QString run = folder(QStringLiteral("run"), 0700);
    QProcess& first = startZepa(run, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QStringLiteral("shown")); }, kWaitMs));
    const QString socket = run + QStringLiteral("/zepa-") + QString::number(::getuid()) + QStringLiteral(".socket");
    ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(socket).constData(), 0777), 0);

    QProcess& stranger = startPeer({QStringLiteral("send"), socket, QStringLiteral("open ") + path("good.tsi")});
    ASSERT_TRUE(stranger.waitForFinished(kWaitMs));
    EXPECT_EQ(stranger.readAllStandardOutput(), "connected\nhung up\n");

    // This user's own later start still gets through, after the stranger's request.
    ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0700), 0);
    QProcess& later = startZepa(run, {});
    ASSERT_TRUE(later.waitForFinished(kWaitMs));
    EXPECT_EQ(later.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QStringLiteral("forward mainWindow")); }, kWaitMs));
    EXPECT_EQ(log(), (QStringList{QStringLiteral("shown"), QStringLiteral("forward mainWindow")}));
    EXPECT_EQ(first.state(), QProcess::Running);
}

}   // namespace
