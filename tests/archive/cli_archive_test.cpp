// zepa-cli archive and upload's archiving, run as the real programs on real
// archive files. Runs in Central European time; --time 1797239382 is
// 2026-12-14 10:09:42 there.

#include "archive/archive_schema.h"
#include "archive_fixture.h"
#include "as_nobody.h"
#include "cli_run.h"
#include "device_test_support.h"
#include "files/result_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zepa;
using namespace zepa::test;

const QString kWorkedExample = QStringLiteral(ZEPA_TEST_DATA_DIR "/files/worked_example.tsi");
const char* const kHeader = "id\ttime\tlot\toperator\tstation\tsource\ttests\tpass\tfail\tempty\terror\n";

class CliArchive : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("archive.sqlite"));

    CliRun cli(const QStringList& args) { return runZepaCli(args); }
    CliRun archiveCli(const QStringList& args)
    {
        return runZepaCli(QStringList{QStringLiteral("archive")} + args
                          + QStringList{QStringLiteral("--archive"), archive});
    }
    // A result file holding `set`, in the scratch folder.
    QString resultFile(const QString& name, const ResultSet& set)
    {
        const QString path = dir.filePath(name);
        writeFile(path, QByteArray::fromStdString(writeResultFile(set)));
        return path;
    }
};

TEST_F(CliArchive, ImportListShowAndExportKeepTheirLines)
{
    const QString file = resultFile(QStringLiteral("lot.tsi"), variantSet(7, 0));
    const QStringList who = {QStringLiteral("--operator"), QStringLiteral("olga"),   QStringLiteral("--station"),
                             QStringLiteral("bench-1"),    QStringLiteral("--time"), QStringLiteral("1797239382")};
    CliRun run = archiveCli(QStringList{QStringLiteral("import"), file, QStringLiteral("--lot"),
                                        QStringLiteral("WO-4711"), QStringLiteral("--reference"), QStringLiteral("1")}
                            + who);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 1\n");
    EXPECT_EQ(run.err, "");
    run = archiveCli(
        QStringList{QStringLiteral("import"), kWorkedExample, QStringLiteral("--lot"), QStringLiteral("WO-4711")}
        + who);
    EXPECT_EQ(run.out, "imported 2\n");
    run = archiveCli(
        QStringList{QStringLiteral("import"), kWorkedExample, QStringLiteral("--lot"), QStringLiteral("WO-4711")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "already archived as 2\n");
    run =
        archiveCli({QStringLiteral("import"), kWorkedExample, QStringLiteral("--time"), QStringLiteral("1797239400")});
    EXPECT_EQ(run.out, "imported 3\n");

    run = archiveCli({QStringLiteral("list")});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string user = defaultOperatorName().toStdString();
    const std::string host = defaultStationName().toStdString();
    const std::string example = QFileInfo(kWorkedExample).absoluteFilePath().toStdString();
    EXPECT_EQ(run.out, std::string(kHeader) +
                           "3\t2026-12-14T10:10:00\t\t" + user + "\t" + host + "\t" + example + "\t2\t0\t0\t1\t0\n"
                           "2\t2026-12-14T10:09:42\tWO-4711\tolga\tbench-1\t" + example + "\t2\t0\t0\t1\t0\n"
                           "1\t2026-12-14T10:09:42\tWO-4711\tolga\tbench-1\t" + file.toStdString() + "\t7\t1\t6\t0\t0\n");

    // show and export give what show and export give for the file itself.
    EXPECT_EQ(archiveCli({QStringLiteral("show"), QStringLiteral("2")}).out,
              cli({QStringLiteral("show"), kWorkedExample}).out);
    EXPECT_EQ(archiveCli({QStringLiteral("show"), QStringLiteral("1")}).out, cli({QStringLiteral("show"), file}).out);
    for (const char* name : {"out.csv", "out.txt", "out.tsi"}) {
        const QString output = dir.filePath(QString::fromLatin1(name));
        const QString direct = dir.filePath(QStringLiteral("direct-") + QString::fromLatin1(name));
        run = archiveCli({QStringLiteral("export"), QStringLiteral("2"), output, QStringLiteral("--time"),
                          QStringLiteral("1797239382")});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, output.toStdString() + "\n");
        cli({QStringLiteral("export"), kWorkedExample, direct, QStringLiteral("--time"), QStringLiteral("1797239382")});
        EXPECT_EQ(fileBytes(output), fileBytes(direct)) << name;
    }
}

TEST_F(CliArchive, ListFiltersByWholeLotDatesOperatorAndFailures)
{
    struct Import {
        const char* lot;
        const char* who;
        const char* time;
        int tests;
        int variant;
        const char* reference;
    };
    // The first set's one test is straight-through; in the others tests 2-4 differ from test 1.
    const Import imports[] = {{"A", "olga", "1797239382", 1, 1, "straight"},   // 2026-12-14 10:09:42
                              {"AB", "piet", "1797325782", 4, 2, "1"},         // 2026-12-15 10:09:42
                              {"A", "piet", "1797412182", 4, 3, "1"}};         // 2026-12-16 10:09:42
    for (const Import& i : imports) {
        const QString file = resultFile(QStringLiteral("f%1.tsi").arg(i.variant), variantSet(i.tests, i.variant));
        ASSERT_EQ(
            archiveCli({QStringLiteral("import"), file, QStringLiteral("--lot"), QString::fromLatin1(i.lot),
                        QStringLiteral("--operator"), QString::fromLatin1(i.who), QStringLiteral("--time"),
                        QString::fromLatin1(i.time), QStringLiteral("--reference"), QString::fromLatin1(i.reference)})
                .status,
            0);
    }
    const auto ids = [&](QStringList args) {
        const CliRun run = archiveCli(QStringList{QStringLiteral("list")} + args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string result;
        std::istringstream lines(run.out);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line + "\n", kHeader);
        while (std::getline(lines, line))
            result += line.substr(0, line.find('\t')) + " ";
        return result;
    };
    EXPECT_EQ(ids({}), "3 2 1 ");
    EXPECT_EQ(ids({QStringLiteral("--lot"), QStringLiteral("A")}), "3 1 ");
    EXPECT_EQ(ids({QStringLiteral("--lot"), QStringLiteral("")}), "");
    EXPECT_EQ(ids({QStringLiteral("--operator"), QStringLiteral("piet")}), "3 2 ");
    EXPECT_EQ(ids({QStringLiteral("--since"), QStringLiteral("2026-12-15")}), "3 2 ");
    EXPECT_EQ(ids({QStringLiteral("--until"), QStringLiteral("2026-12-15")}), "2 1 ");
    EXPECT_EQ(ids({QStringLiteral("--since"), QStringLiteral("2026-12-14T10:09:43"), QStringLiteral("--until"),
                   QStringLiteral("2026-12-16T10:09:42")}),
              "3 2 ");
    EXPECT_EQ(ids({QStringLiteral("--failed")}), "3 2 ");
    EXPECT_EQ(ids({QStringLiteral("--failed"), QStringLiteral("--lot"), QStringLiteral("AB")}), "2 ");
}

TEST_F(CliArchive, TheArchiveIsNamedByOptionVariableOrDataFolder)
{
    // --archive before the command's own words, and ZEPA_ARCHIVE.
    EXPECT_EQ(
        cli({QStringLiteral("archive"), QStringLiteral("--archive"), archive, QStringLiteral("import"), kWorkedExample})
            .out,
        "imported 1\n");
    qputenv("ZEPA_ARCHIVE", archive.toUtf8());
    EXPECT_EQ(cli({QStringLiteral("archive"), QStringLiteral("import"), kWorkedExample}).out,
              "already archived as 1\n");
    qunsetenv("ZEPA_ARCHIVE");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    const CliRun run = cli({QStringLiteral("archive"), QStringLiteral("import"), kWorkedExample});
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(run.out, "imported 1\n") << run.err;
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/zepak/archive.sqlite"))));
}

struct UsageCase {
    const char* name;
    QStringList args;   // after "archive", before --archive
};

TEST_F(CliArchive, WrongUsageExitsWithTwoAndTouchesNothing)
{
    const UsageCase cases[] = {
        {"no verb", {}},
        {"unknown verb", {QStringLiteral("delete"), QStringLiteral("1")}},
        {"import without files", {QStringLiteral("import"), QStringLiteral("--lot"), QStringLiteral("L")}},
        {"unknown option", {QStringLiteral("list"), QStringLiteral("--colour"), QStringLiteral("red")}},
        {"bad date", {QStringLiteral("list"), QStringLiteral("--since"), QStringLiteral("14.12.2026")}},
        {"show without id", {QStringLiteral("show")}},
        {"id not a number", {QStringLiteral("show"), QStringLiteral("one")}},
        {"export without output", {QStringLiteral("export"), QStringLiteral("1")}},
        {"lot with a line break",
         {QStringLiteral("import"), kWorkedExample, QStringLiteral("--lot"), QStringLiteral("a\nb")}},
        {"--archive twice", {QStringLiteral("list"), QStringLiteral("--archive"), QStringLiteral("x")}},
    };
    for (const UsageCase& c : cases) {
        const CliRun run = archiveCli(c.args);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err, "") << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(archive));
    const CliRun missing = cli({QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--archive")});
    EXPECT_EQ(missing.status, 2);
}

TEST_F(CliArchive, AFileThatIsNotAnArchiveFailsWithOneAndIsLeftAsItIs)
{
    writeFile(archive, "Lot WO-4711: 98 cables\n");
    for (const QStringList& args :
         {QStringList{QStringLiteral("import"), kWorkedExample}, QStringList{QStringLiteral("list")},
          QStringList{QStringLiteral("show"), QStringLiteral("1")}}) {
        const CliRun run = archiveCli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, archive.toStdString() + " is not a results archive; it was left as it is.\n");
    }
    EXPECT_EQ(fileBytes(archive), QByteArray("Lot WO-4711: 98 cables\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(CliArchive, NewerArchiveUnreadableFilesAndMissingUploadsFailWithOne)
{
    ASSERT_EQ(archiveCli({QStringLiteral("import"), kWorkedExample}).status, 0);
    CliRun run = archiveCli({QStringLiteral("show"), QStringLiteral("9")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "There is no such upload in the archive " + archive.toStdString() + ".\n");
    run = archiveCli({QStringLiteral("import"), dir.filePath(QStringLiteral("absent.tsi")), kWorkedExample,
                      QStringLiteral("--lot"), QStringLiteral("B")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "imported 2\n");   // the other files still go in
    EXPECT_NE(run.err.find("absent.tsi: "), std::string::npos) << run.err;

    ASSERT_EQ(sqlite3(archive, QStringLiteral("PRAGMA user_version = 99")), "");
    const QByteArray before = fileBytes(archive);
    run = archiveCli({QStringLiteral("import"), kWorkedExample, QStringLiteral("--lot"), QStringLiteral("C")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("newer version of this program (archive version 99)"), std::string::npos) << run.err;
    EXPECT_EQ(fileBytes(archive), before);
}

TEST_F(CliArchive, HostileLotNamesAreStoredAsGiven)
{
    const QString names[] = {QStringLiteral("WO'4711\"; DROP TABLE uploads; --"), QString(10000, QLatin1Char('L')),
                             QStringLiteral("Los ü Ω \\ back")};
    int variant = 0;
    for (const QString& name : names) {
        const QString file = resultFile(QStringLiteral("h%1.tsi").arg(++variant), variantSet(2, variant));
        ASSERT_EQ(archiveCli({QStringLiteral("import"), file, QStringLiteral("--lot"), name}).status, 0);
        const CliRun run = archiveCli({QStringLiteral("list"), QStringLiteral("--lot"), name});
        std::string lot = run.out.substr(std::string(kHeader).size());
        lot = lot.substr(lot.find('\t', lot.find('\t') + 1) + 1);
        lot = lot.substr(0, lot.find('\t'));
        QString expected = name;
        expected.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        EXPECT_EQ(lot, expected.toStdString());
    }
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads")), "3");
}

// Started together, as several scripts would: each prints its own line.
std::vector<CliRun> runTogether(const std::vector<QStringList>& argsOfEach)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& args : argsOfEach) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QStringLiteral(ZEPA_BUILD_DIR "/src/cli/zepa-cli"), args);
    }
    std::vector<CliRun> runs;
    for (auto& process : processes) {
        CliRun run;
        if (process->waitForFinished(60000) && process->exitStatus() == QProcess::NormalExit)
            run.status = process->exitCode();
        run.out = process->readAllStandardOutput().toStdString();
        run.err = process->readAllStandardError().toStdString();
        runs.push_back(run);
    }
    return runs;
}

TEST_F(CliArchive, EightProcessesImportingTheSameUploadStoreItOnce)
{
    const QString file = resultFile(QStringLiteral("same.tsi"), variantSet(100, 1));
    const std::vector<CliRun> runs = runTogether(std::vector<QStringList>(
        8, {QStringLiteral("archive"), QStringLiteral("import"), file, QStringLiteral("--archive"), archive}));
    int imported = 0;
    for (const CliRun& run : runs) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out == "imported 1\n" || run.out == "already archived as 1\n") << run.out << run.err;
        imported += run.out == "imported 1\n";
    }
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*), sum(test_count) FROM uploads")), "1|100");
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM tests")), "100");
}

TEST_F(CliArchive, EightProcessesImportingDifferentUploadsStoreEight)
{
    std::vector<QStringList> args;
    for (int i = 0; i < 8; ++i)
        args.push_back({QStringLiteral("archive"), QStringLiteral("import"),
                        resultFile(QStringLiteral("d%1.tsi").arg(i), variantSet(100, i)), QStringLiteral("--archive"),
                        archive});
    std::set<std::string> lines;
    for (const CliRun& run : runTogether(args)) {
        EXPECT_EQ(run.status, 0) << run.err;
        lines.insert(run.out);
    }
    EXPECT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.count("imported 8\n"), 1u);
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM tests")), "800");
    EXPECT_EQ(sqlite3(archive, QStringLiteral("PRAGMA integrity_check")), "ok");
}

// Killed at any moment while importing: what is stored is whole, and a repeat
// stores the rest, each upload once.
TEST_F(CliArchive, AProcessKilledInTheMiddleLeavesNoHalfUpload)
{
    QStringList files;
    for (int i = 0; i < 30; ++i)
        files << resultFile(QStringLiteral("k%1.tsi").arg(i), variantSet(100, i));
    const QStringList args = QStringList{QStringLiteral("archive"), QStringLiteral("import")} + files
                             + QStringList{QStringLiteral("--archive"), archive};
    ASSERT_EQ(archiveCli({QStringLiteral("import"), kWorkedExample}).status, 0);   // the tables are there
    for (int round = 0; round < 8; ++round) {
        QProcess process;
        process.start(QStringLiteral(ZEPA_BUILD_DIR "/src/cli/zepa-cli"), args);
        ASSERT_TRUE(process.waitForStarted());
        QThread::msleep(QRandomGenerator::global()->bounded(50, 400));
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
        EXPECT_EQ(sqlite3(archive, QStringLiteral("PRAGMA integrity_check")).substr(0, 2), "ok") << round;
        EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads u WHERE test_count != "
                                                  "(SELECT count(*) FROM tests t WHERE t.upload_id = u.id)")),
                  "0")
            << round;
    }
    const CliRun finish = runZepaCli(args);
    EXPECT_EQ(finish.status, 0) << finish.err;
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*), count(DISTINCT content_sha256) FROM uploads")),
              "31|31");
}

// Played as another user, who may read the archive but not write its folder.
TEST_F(CliArchive, AReadOnlyArchiveIsListedButNotWritten)
{
    const AsNobody nobody;
    if (!nobody.usable())
        GTEST_SKIP() << nobody.why().toStdString();
    const QString program = nobody.copyOf(builtZepaCli());
    const QString results = nobody.copyOf(kWorkedExample);   // the checkout may be out of nobody's reach
    ASSERT_FALSE(program.isEmpty() || results.isEmpty());
    ASSERT_EQ(archiveCli({QStringLiteral("import"), kWorkedExample}).status, 0);
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QStringList archiveOption = {QStringLiteral("--archive"), archive};
    CliRun run = runZepaCliProgram(
        program, QStringList{QStringLiteral("archive"), QStringLiteral("list")} + archiveOption, nobody.prefix());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
    run = runZepaCliProgram(program,
                            QStringList{QStringLiteral("archive"), QStringLiteral("import"), results,
                                        QStringLiteral("--lot"), QStringLiteral("B")}
                                + archiveOption,
                            nobody.prefix());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "The archive " + archive.toStdString() + " cannot be written: the file or its folder is read-only.");
    // A new archive in a folder that may not be written.
    run = runZepaCliProgram(program,
                            {QStringLiteral("archive"), QStringLiteral("import"), results, QStringLiteral("--archive"),
                             dir.filePath(QStringLiteral("new.sqlite"))},
                            nobody.prefix());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot be written: the file or its folder is read-only"), std::string::npos) << run.err;
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads")), "1");
}

class CliUploadArchive : public CliArchive {
protected:
    QString queue = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/zepak/archive-queue");

    CliRun upload(const ResultSet& set, QStringList extra)
    {
        auto emulator = startEmulator(EmulatorConfig{set, {}, 0});
        const QString port = QString::fromStdString(emulator->slavePath());
        port_ = port.toStdString();
        return runZepaCli(QStringList{QStringLiteral("upload"), QStringLiteral("--port"), port,
                                      dir.filePath(QStringLiteral("out")), QStringLiteral("--time"),
                                      QStringLiteral("1797239382")}
                              + extra,
                          {}, 20000);
    }
    std::string port_;
};

TEST_F(CliUploadArchive, AnUploadIsArchivedUnderItsLotUnlessTold)
{
    CliRun run = upload(variantSet(12, 1),
                        {QStringLiteral("--lot"), QStringLiteral("WO-4711"), QStringLiteral("--archive"), archive});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, dir.filePath(QStringLiteral("out.tsi")).toStdString() + "\n");
    EXPECT_NE(run.err.find("archived as 1\n"), std::string::npos) << run.err;
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT lot, source, test_count, taken_at FROM uploads")),
              "WO-4711|" + port_ + "|12|1797239382");

    run = upload(variantSet(12, 2), {QStringLiteral("--no-archive"), QStringLiteral("--archive"), archive});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads")), "1");
}

// An archive that cannot be written: the file is still written, the upload
// waits in the queue, and the next upload to a sound archive takes it along.
TEST_F(CliUploadArchive, AnUploadThatCannotBeArchivedWaitsInTheQueue)
{
    QDir(queue).removeRecursively();
    writeFile(archive, "not an archive");
    CliRun run =
        upload(variantSet(5, 7), {QStringLiteral("--lot"), QStringLiteral("L"), QStringLiteral("--archive"), archive});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dir.filePath(QStringLiteral("out.tsi")).toStdString() + "\n");
    EXPECT_NE(run.err.find("Not archived: " + archive.toStdString() + " is not a results archive"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("waits in the local queue"), std::string::npos) << run.err;
    EXPECT_EQ(QDir(queue).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(fileBytes(archive), QByteArray("not an archive"));

    QFile::remove(archive);
    run =
        upload(variantSet(5, 8), {QStringLiteral("--lot"), QStringLiteral("L"), QStringLiteral("--archive"), archive});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(QDir(queue).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads WHERE lot = 'L'")), "2");
}

// A writer waiting at a FIFO: its open() returns only once a reader opens the
// FIFO, so whether it returned tells whether anyone opened it meanwhile.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path) : path_(QFile::encodeName(path))
    {
        writer_ = std::thread([this] {
            const int fd = ::open(path_.constData(), O_WRONLY | O_CLOEXEC);
            opened_ = true;
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~FifoWatch()
    {
        // Opened as a reader here, so that the waiting writer goes on and ends.
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (fd >= 0)
            ::close(fd);
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    bool opened() const { return opened_; }

private:
    QByteArray path_;
    std::atomic<bool> opened_{false};
    std::thread writer_;
};

mode_t kindAt(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Only a regular file is a queue entry. A FIFO by an entry's name, or a link to
// one, is left unopened (opening it once waited for a writer for ever, after
// the program had stored its own upload); the upload is archived and the
// program ends. A program that hangs is killed at the run's timeout.
TEST_F(CliUploadArchive, AFifoOrALinkToOneInTheQueueIsNeverOpened)
{
    const QTemporaryDir dataHome;   // a queue of this test's own, which no other test reads
    const QString ownQueue = dataHome.filePath(QStringLiteral("zepak/archive-queue"));
    ASSERT_TRUE(QDir().mkpath(ownQueue));
    const QString fifo = ownQueue + QStringLiteral("/000000000001-fifo.upload");
    const QString target = dir.filePath(QStringLiteral("elsewhere.fifo"));
    const QString link = ownQueue + QStringLiteral("/000000000002-link.upload");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    const FifoWatch fifoWatch(fifo);
    const FifoWatch linkWatch(target);

    auto emulator = startEmulator(EmulatorConfig{variantSet(4, 3), {}, 0});
    const CliRun run =
        runZepaCli({QStringLiteral("upload"), QStringLiteral("--port"), QString::fromStdString(emulator->slavePath()),
                    dir.filePath(QStringLiteral("out")), QStringLiteral("--time"), QStringLiteral("1797239382"),
                    QStringLiteral("--lot"), QStringLiteral("L"), QStringLiteral("--archive"), archive},
                   {QStringLiteral("/usr/bin/env"), QStringLiteral("XDG_DATA_HOME=") + dataHome.path()}, 30000);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("archived as 1\n"), std::string::npos) << run.err;
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads WHERE lot = 'L'")), "1");
    EXPECT_FALSE(fifoWatch.opened()) << "the FIFO in the queue was opened";
    EXPECT_FALSE(linkWatch.opened()) << "the FIFO a queue entry links to was opened";
    // Both left where they were; the program's own entry is gone.
    EXPECT_EQ(kindAt(fifo), mode_t(S_IFIFO));
    EXPECT_EQ(kindAt(link), mode_t(S_IFLNK));
    EXPECT_EQ(QDir(ownQueue).entryList(QDir::Files | QDir::System).size(), 2);
}

TEST_F(CliUploadArchive, ALotWithALineBreakIsWrongUsageBeforeTheTesterIsAsked)
{
    const CliRun run =
        runZepaCli({QStringLiteral("upload"), QStringLiteral("--port"), QStringLiteral("/dev/null"),
                    dir.filePath(QStringLiteral("out")), QStringLiteral("--lot"), QStringLiteral("a\nb")});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out.tsi"))));
}

}   // namespace
