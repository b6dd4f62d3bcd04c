// zepa's and zepa-cli's command lines, as separate processes of the real
// programs: --version needs no display, wrong usage exits 2, a result file
// given to zepa opens at start as Open opens it, and its folder is remembered
// in the user's settings for the next run.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kZepa = QStringLiteral(ZEPA_BUILD_DIR "/src/app/zepa");
const QString kZepaCli = QStringLiteral(ZEPA_BUILD_DIR "/src/cli/zepa-cli");
constexpr int kWaitMs = 30000;

struct ProgramRun {
    int status = -1;
    QByteArray out, err;
};

// A private home, runtime, settings folder and log for each run.
class Scratch {
public:
    Scratch()
    {
        QDir(dir_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path(const QString& name) const { return dir_.filePath(name); }

    ProgramRun run(const QString& program, const QStringList& args, const QStringList& extraEnv = {}) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("ZEPA_TEST_LOG"), path(QStringLiteral("zepa.log")));
        for (const QString& setting : extraEnv) {
            const qsizetype equals = setting.indexOf(QLatin1Char('='));
            if (equals < 0)
                env.remove(setting);
            else
                env.insert(setting.left(equals), setting.mid(equals + 1));
        }
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QStringLiteral(ZEPA_TEST_DATA_DIR));
        process.start(program, args);
        if (!process.waitForFinished(kWaitMs)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QStringList log() const
    {
        QFile file(path(QStringLiteral("zepa.log")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
};

TEST(CommandLine, VersionIsOneLineWithTheProjectsVersionAndNeedsNoDisplay)
{
    const QByteArray expected = QByteArrayLiteral(" " ZEPA_PROJECT_VERSION "\n");
    Scratch scratch;
    // The X11 platform with no display to reach: the window could not even start.
    const ProgramRun zepa = scratch.run(
        kZepa, {QStringLiteral("--version")},
        {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")});
    EXPECT_EQ(zepa.status, 0);
    EXPECT_EQ(zepa.out, "zepa" + expected);
    EXPECT_EQ(zepa.err, QByteArray());
    EXPECT_TRUE(scratch.log().isEmpty());

    const ProgramRun cli = scratch.run(kZepaCli, {QStringLiteral("--version")});
    EXPECT_EQ(cli.status, 0);
    EXPECT_EQ(cli.out, "zepa-cli" + expected);
    EXPECT_EQ(cli.err, QByteArray());
}

const QByteArray kZepaUsage =
    "usage: zepa [FILE] [--port DEVICE] [--lot LOT] [--archive PATH|CONNECTION]\n       zepa --version\n       zepa "
    "--help\n";

// Wrong usage and --help are answered with no display to reach (X11 asked
// for, none there), as --version is.
TEST(CommandLine, WrongUsageExitsWith2AndTheUsageWithoutAWindowOrADisplay)
{
    const QStringList noDisplay{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY"),
                                QStringLiteral("WAYLAND_DISPLAY")};
    for (const QStringList& args :
         {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("--port")},
          QStringList{QStringLiteral("--archive")}, QStringList{QStringLiteral("a.tsi"), QStringLiteral("b.tsi")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        Scratch scratch;
        const ProgramRun run = scratch.run(kZepa, args, noDisplay);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, kZepaUsage);
        EXPECT_TRUE(scratch.log().isEmpty());
    }
    Scratch scratch;
    const ProgramRun help = scratch.run(kZepa, {QStringLiteral("--help")}, noDisplay);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kZepaUsage);
    EXPECT_EQ(help.err, QByteArray());
}

// A lot the archive would refuse at every upload (a tab, a line break) is
// refused at the start, with the archive's reason, before any window opens.
TEST(CommandLine, ALotTheArchiveRefusesExitsWith2BeforeAWindowOpens)
{
    const QStringList noDisplay{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY"),
                                QStringLiteral("WAYLAND_DISPLAY")};
    for (const QString& lot : {QStringLiteral("WO\t4711"), QStringLiteral("WO\n4711")}) {
        Scratch scratch;
        const ProgramRun run = scratch.run(kZepa, {QStringLiteral("--lot"), lot}, noDisplay);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "zepa: The lot name holds a control character (a line break, a tab or the like); type "
                  "it on one line.\n");
        EXPECT_TRUE(scratch.log().isEmpty());
        EXPECT_FALSE(QFile::exists(scratch.path(QStringLiteral("config/zepak/zepa.conf"))));
    }
}

// The file opens at start; its folder is what the next run's dialogs start in.
TEST(CommandLine, AFileGivenAtStartOpensAndItsFolderIsRemembered)
{
    Scratch scratch;
    const ProgramRun run =
        scratch.run(kZepa, {QStringLiteral("files/worked_example.tsi")},
                    {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("ZEPA_EXIT_WHEN_SHOWN=1")});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    const QString fixture = QStringLiteral(ZEPA_TEST_DATA_DIR "/files/worked_example.tsi");
    EXPECT_TRUE(scratch.log().contains(QStringLiteral("opened 2 ") + fixture))
        << scratch.log().join(QLatin1Char('|')).toStdString();

    const QSettings kept(scratch.path(QStringLiteral("config/zepak/zepa.conf")), QSettings::IniFormat);
    EXPECT_EQ(kept.value(QStringLiteral("lastFolder")).toString(), QStringLiteral(ZEPA_TEST_DATA_DIR "/files"));
    EXPECT_EQ(kept.allKeys(), QStringList{QStringLiteral("lastFolder")});
}

// --archive names the window's archive as it names zepa-cli's, before ZEPA_ARCHIVE.
TEST(CommandLine, ArchiveOptionStartsTheWindow)
{
    Scratch scratch;
    const ProgramRun run =
        scratch.run(kZepa, {QStringLiteral("--archive"), scratch.path(QStringLiteral("given.sqlite"))},
                    {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("ZEPA_EXIT_WHEN_SHOWN=1"),
                     QStringLiteral("ZEPA_ARCHIVE=") + scratch.path(QStringLiteral("variable.sqlite"))});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_TRUE(scratch.log().contains(QStringLiteral("shown"))) << scratch.log().join(QLatin1Char('|')).toStdString();
}

// The settings file is read with a plain open: a FIFO in its place must not
// hold the start for ever. The file still opens; its folder is not kept.
TEST(CommandLine, ASettingsFileThatIsAFifoDoesNotHoldTheStart)
{
    Scratch scratch;
    QDir().mkpath(scratch.path(QStringLiteral("config/zepak")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(scratch.path(QStringLiteral("config/zepak/zepa.conf"))).constData(), 0600), 0);
    const ProgramRun run =
        scratch.run(kZepa, {QStringLiteral("files/worked_example.tsi")},
                    {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("ZEPA_EXIT_WHEN_SHOWN=1")});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_TRUE(scratch.log().contains(QStringLiteral("opened 2 " ZEPA_TEST_DATA_DIR "/files/worked_example.tsi")))
        << scratch.log().join(QLatin1Char('|')).toStdString();
}

}   // namespace
