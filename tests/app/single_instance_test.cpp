// One running instance per program name, with real processes of the real
// program (offscreen). Each program writes what it does to a log file of its
// own (ZEPA_TEST_LOG): "shown" once its main window is up, "forward <window>"
// each time a later start brings it forward.

#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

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
    std::unique_ptr<QProcess> start(const QString& program, const QString& logName) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZEPA_TEST_LOG"), path(logName));
        process->setProcessEnvironment(env);
        process->start(program, {});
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

}  // namespace
