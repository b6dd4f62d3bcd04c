// zepa-cli archive and upload's archiving, run as the real programs on real
// archive files. Runs in Central European time; --time 1797239382 is
// 2026-12-14 10:09:42 there.

#include "archive_fixture.h"
#include "archive_store/archive_schema.h"
#include "as_nobody.h"
#include "cli_run.h"
#include "device_test_support.h"
#include "file_size_limit.h"
#include "files/result_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zepa;
using namespace zepa::test;

// Runs the zepa-cli program as child processes on archives in a scratch folder and checks exit
// status, both output streams and the files left behind. CliArchive owns the folder and names its
// archive on the command line; CliArchiveBytes does the same with raw byte strings, and
// CliUploadArchive adds an emulated tester and the local queue. Many checks read the database
// through the sqlite3 program, so they do not rest on zepa-cli's own reading. The runs expect 0
// for success, 1 for a failure and 2 for wrong usage. Children inherit the environment, so a test
// that changes a variable puts it back.
const QString kWorkedExample = QStringLiteral(ZEPA_TEST_DATA_DIR "/files/worked_example.tsi");
// The first line list prints. Tests skip exactly this many characters to reach the first row, and
// count tabs to find a column: the lot is the third, between the second and the third tab.
const char* const kHeader = "id\ttime\tlot\toperator\tstation\tsource\ttests\tpass\tfail\tempty\terror\n";

class CliArchive : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are initialised in the order they are declared, so dir must stay above this line.
    // Only the path is made here; the file does not exist until a command creates it, which lets
    // tests check that a refused command made none.
    QString archive = dir.filePath(QStringLiteral("archive.sqlite"));

    CliRun cli(const QStringList& args) { return runZepaCli(args); }
    // The archive option goes after the caller's words. A caller that passes --archive as well
    // therefore gives it twice, which is one of the wrong-usage cases below; tests that need
    // another place for the option use cli().
    CliRun archiveCli(const QStringList& args)
    {
        return runZepaCli(QStringList{QStringLiteral("archive")} + args
                          + QStringList{QStringLiteral("--archive"), archive});
    }
    // A result file holding `set`, in the scratch folder.
    QString resultFile(const QString& name, const ResultSet& set) { return writeResultFileIn(dir, name, set); }
};

// Follows two files through import, list, show and export. The imports also show what makes an
// upload a repeat: the lot together with the content, not the time, operator or station.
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
    // Lot and time are those of upload 1, but the results differ, so this is a new upload.
    run = archiveCli(
        QStringList{QStringLiteral("import"), kWorkedExample, QStringLiteral("--lot"), QStringLiteral("WO-4711")}
        + who);
    EXPECT_EQ(run.out, "imported 2\n");
    // No operator, station or time is given this time, yet the same results under the same lot are
    // recognised as upload 2.
    run = archiveCli(
        QStringList{QStringLiteral("import"), kWorkedExample, QStringLiteral("--lot"), QStringLiteral("WO-4711")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "already archived as 2\n");
    // The same results again, now without a lot: that counts as another upload and gets id 3. The
    // time is 18 seconds after the earlier ones, hence 10:10:00 in the list.
    run =
        archiveCli({QStringLiteral("import"), kWorkedExample, QStringLiteral("--time"), QStringLiteral("1797239400")});
    EXPECT_EQ(run.out, "imported 3\n");

    run = archiveCli({QStringLiteral("list")});
    EXPECT_EQ(run.status, 0) << run.err;
    // Import 3 named neither operator nor station, so its row must carry the program's defaults
    // for both.
    const std::string user = defaultOperatorName().toStdString();
    const std::string host = defaultStationName().toStdString();
    const std::string example = QFileInfo(kWorkedExample).absoluteFilePath().toStdString();
    // Newest first; uploads 2 and 1 share a time, and the higher id comes first. File 1 was
    // checked against its own test 1, so of 7 tests 1 passes and 6 fail. The worked example had no
    // reference: of its 2 tests one is counted as empty and the other neither as pass nor as fail.
    EXPECT_EQ(run.out, std::string(kHeader) +
                           "3\t2026-12-14T10:10:00\t\t" + user + "\t" + host + "\t" + example + "\t2\t0\t0\t1\t0\n"
                           "2\t2026-12-14T10:09:42\tWO-4711\tolga\tbench-1\t" + example + "\t2\t0\t0\t1\t0\n"
                           "1\t2026-12-14T10:09:42\tWO-4711\tolga\tbench-1\t" + file.toStdString() + "\t7\t1\t6\t0\t0\n");

    // show and export give what show and export give for the file itself.
    EXPECT_EQ(archiveCli({QStringLiteral("show"), QStringLiteral("2")}).out,
              cli({QStringLiteral("show"), kWorkedExample}).out);
    EXPECT_EQ(archiveCli({QStringLiteral("show"), QStringLiteral("1")}).out, cli({QStringLiteral("show"), file}).out);
    // One export for each file ending, compared byte for byte with an export straight from the
    // file. Both runs get the same --time, so that the clock cannot make them differ.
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

// Three uploads a day apart, listed under one filter after another. They are imported in the order
// of their times, so ids 1, 2 and 3 are also oldest to newest.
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
    // Runs list with the given filters and reduces its output to the ids, each followed by a
    // blank: "3 1 " stands for the rows 3 and 1 in that order, and "" for a list with the header
    // alone. The header is checked on each call.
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
    // Lot AB is left out, because --lot compares the whole name.
    EXPECT_EQ(ids({QStringLiteral("--lot"), QStringLiteral("A")}), "3 1 ");
    // An empty --lot is still a filter: it asks for uploads without a lot, and there are none
    // here. An empty --lot-like, further down, leaves out nothing.
    EXPECT_EQ(ids({QStringLiteral("--lot"), QStringLiteral("")}), "");
    EXPECT_EQ(ids({QStringLiteral("--lot-like"), QStringLiteral("A")}), "3 2 1 ");
    EXPECT_EQ(ids({QStringLiteral("--lot-like"), QStringLiteral("B")}), "2 ");
    // In an SQL LIKE pattern an underscore stands for any one character and would match all three
    // lots. Here it has to be taken as itself, and no lot contains one.
    EXPECT_EQ(ids({QStringLiteral("--lot-like"), QStringLiteral("_")}), "");
    EXPECT_EQ(ids({QStringLiteral("--lot-like"), QStringLiteral("")}), "3 2 1 ");
    EXPECT_EQ(ids({QStringLiteral("--since"), QStringLiteral("20261215")}), "3 2 ");
    EXPECT_EQ(ids({QStringLiteral("--operator"), QStringLiteral("piet")}), "3 2 ");
    EXPECT_EQ(ids({QStringLiteral("--since"), QStringLiteral("2026-12-15")}), "3 2 ");
    // Upload 2 was taken at 10:09:42 on that day and still belongs, so a bare day reaches to its
    // end and not just to its first moment.
    EXPECT_EQ(ids({QStringLiteral("--until"), QStringLiteral("2026-12-15")}), "2 1 ");
    // The lower bound is one second after upload 1 and shuts it out; the upper bound is the very
    // second of upload 3 and lets it in.
    EXPECT_EQ(ids({QStringLiteral("--since"), QStringLiteral("2026-12-14T10:09:43"), QStringLiteral("--until"),
                   QStringLiteral("2026-12-16T10:09:42")}),
              "3 2 ");
    // Upload 1 has a single test, which passes against straight-through. Uploads 2 and 3 each have
    // three tests that differ from their reference, test 1.
    EXPECT_EQ(ids({QStringLiteral("--failed")}), "3 2 ");
    EXPECT_EQ(ids({QStringLiteral("--failed"), QStringLiteral("--lot"), QStringLiteral("AB")}), "2 ");
}

// Names the archive in three ways, one after the other. The answer of import tells which file was
// used: "already archived" means a file that held the upload before, "imported 1" a new one.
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
    // The variable has to go before the data folder is tried, or the import would find the scratch
    // archive again.
    qunsetenv("ZEPA_ARCHIVE");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    const CliRun run = cli({QStringLiteral("archive"), QStringLiteral("import"), kWorkedExample});
    // Put back right after the run, so that later tests in this process, and the programs they
    // start, see the old data folder.
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(run.out, "imported 1\n") << run.err;
    // Neither data nor zepak existed before, so the program has made the folders on the way to its
    // default archive.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/zepak/archive.sqlite"))));
}

// One wrong command line; name only labels a failed check.
struct UsageCase {
    const char* name;
    QStringList args;   // after "archive", before --archive
};

// Each command line must be turned down while its words are read: status 2, nothing on standard
// output, a message on standard error, and no archive file made, not even by the import cases.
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
        {"check with a file", {QStringLiteral("check"), kWorkedExample}},
    };
    for (const UsageCase& c : cases) {
        const CliRun run = archiveCli(c.args);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err, "") << c.name;
    }
    // The check for the whole loop: had one case come as far as creating the archive, the file
    // would be here now.
    EXPECT_FALSE(QFileInfo::exists(archive));
    // The option stands last and lacks its value. This goes through cli(), because archiveCli
    // would add a second --archive after it.
    const CliRun missing = cli({QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--archive")});
    EXPECT_EQ(missing.status, 2);
}

// Plain text stands at the archive's path. Import, list and show are tried in turn, since import
// opens the file to write and the others need only read it; each must give the same single line.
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
    // The text file is still alone in the folder: no new archive, copy or helper file was put
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// Failures once the command line is accepted: an id that is not stored, an input file that is not
// there, and an archive marked as belonging to a newer program.
TEST_F(CliArchive, NewerArchiveUnreadableFilesAndMissingUploadsFailWithOne)
{
    ASSERT_EQ(archiveCli({QStringLiteral("import"), kWorkedExample}).status, 0);
    CliRun run = archiveCli({QStringLiteral("show"), QStringLiteral("9")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "There is no such upload in the archive " + archive.toStdString() + ".\n");
    // Lot B makes the worked example a new upload, so "imported 2" shows that the loop went on
    // after the absent file. The status is still 1, because one of the files failed.
    run = archiveCli({QStringLiteral("import"), dir.filePath(QStringLiteral("absent.tsi")), kWorkedExample,
                      QStringLiteral("--lot"), QStringLiteral("B")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "imported 2\n");   // the other files still go in
    EXPECT_NE(run.err.find("absent.tsi: "), std::string::npos) << run.err;

    // Raises both version marks to 99, as a later program might leave them. sqlite3 prints nothing
    // for these statements, so an empty answer means that they went through.
    ASSERT_EQ(sqlite3(archive, QStringLiteral("PRAGMA user_version = 99;"
                                              " UPDATE archive_compatibility SET oldest_program_version = 99")),
              "");
    // Taken after the marks were changed, so the comparison below covers just the refused import.
    const QByteArray before = fileBytes(archive);
    run = archiveCli({QStringLiteral("import"), kWorkedExample, QStringLiteral("--lot"), QStringLiteral("C")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("newer version of this program (archive version 99)"), std::string::npos) << run.err;
    EXPECT_EQ(fileBytes(archive), before);
}

// Lots that could break SQL text, a length limit or the list's columns. Each is stored, found
// again by the same --lot value, and cut out of the printed row.
TEST_F(CliArchive, HostileLotNamesAreStoredAsGiven)
{
    const QString names[] = {QStringLiteral("WO'4711\"; DROP TABLE uploads; --"), QString(10000, QLatin1Char('L')),
                             QStringLiteral("Los ü Ω \\ back")};
    int variant = 0;
    for (const QString& name : names) {
        const QString file = resultFile(QStringLiteral("h%1.tsi").arg(++variant), variantSet(2, variant));
        ASSERT_EQ(archiveCli({QStringLiteral("import"), file, QStringLiteral("--lot"), name}).status, 0);
        const CliRun run = archiveCli({QStringLiteral("list"), QStringLiteral("--lot"), name});
        // Drops the header, then skips two tabs to reach the lot and cuts at the next tab. For a
        // row "1, time, lot, operator" that leaves the lot alone.
        std::string lot = run.out.substr(std::string(kHeader).size());
        lot = lot.substr(lot.find('\t', lot.find('\t') + 1) + 1);
        lot = lot.substr(0, lot.find('\t'));
        QString expected = name;
        // list prints a backslash as two, so the expected text is doubled as well. The value given
        // to --lot has the single one.
        expected.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        EXPECT_EQ(lot, expected.toStdString());
    }
    // Three rows, one for each name: the DROP TABLE inside the first lot was stored as text and
    // not run.
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads")), "3");
}

// --- Names as the bytes a shell gives -----------------------------------------
// A path is the file of those bytes, whatever their encoding; a lot, operator,
// station or serial that is not UTF-8 is refused, never stored as something else.

class CliArchiveBytes : public CliArchive {
protected:
    // The paths as the bytes the file system knows. The tests append bytes such as FF to them,
    // which are not UTF-8 and would not survive a trip through QString.
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const std::string example = QFile::encodeName(kWorkedExample).toStdString();
    const std::string archiveBytes = QFile::encodeName(archive).toStdString();

    // Puts "archive" in front and hands the words on unconverted. args is taken by value, because
    // the list is changed here. environment holds changes for this one run, and out is a
    // descriptor to use as standard output, with -1 as the default.
    CliRun bytesCli(std::vector<std::string> args, const std::vector<std::string>& environment = {}, int out = -1)
    {
        args.insert(args.begin(), "archive");
        return runZepaCliBytes(args, environment, out);
    }
    // As bytesCli, with the scratch archive named.
    CliRun archiveBytesCli(std::vector<std::string> args, int out = -1)
    {
        args.insert(args.end(), {"--archive", archiveBytes});
        return bytesCli(args, {}, out);
    }
    // Goes through std::filesystem, which keeps the bytes of a name as they are on this platform;
    // QFileInfo would need a QString.
    static bool isThere(const std::string& path) { return std::filesystem::exists(std::filesystem::path(path)); }
    // The names in the scratch folder, as bytes.
    std::set<std::string> entries() const
    {
        // A set, since the order in which a directory is read is not fixed. Subfolders are in it
        // too, so comparing the whole set also finds a stray file or folder with a converted name.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder)))
            names.insert(entry.path().filename().native());
        return names;
    }
};

TEST_F(CliArchiveBytes, NamesThatAreNotUtf8AreRefusedAndNotMergedIntoOne)
{
    // Two Latin-1 lots would both have become "LOT?": the second upload "already archived".
    for (const char* name : {"LOT\xFF", "LOT\xFE"}) {
        // Each of the two names is tried with three options, six runs in all, and the message must
        // say which of the three was wrong.
        for (const auto& [option, what] :
             {std::pair("--lot", "lot"), std::pair("--operator", "operator"), std::pair("--station", "station")}) {
            SCOPED_TRACE(std::string(option) + " " + name);
            const CliRun run = archiveBytesCli({"import", example, option, name});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, std::string("The ") + what + " name is not valid UTF-8 text; give it in UTF-8.\n");
        }
    }
    EXPECT_FALSE(QFileInfo::exists(archive));
    // The same kind of name in UTF-8 (C3 BC is ü) goes in. It also gives the commands below an
    // archive to open, so that their refusal cannot come from a missing file.
    ASSERT_EQ(archiveBytesCli({"import", example, "--lot", "LOT-\xC3\xBC"}).out, "imported 1\n");
    // Reading is as strict as writing: a filter quietly converted to something else would answer
    // for another lot, or for none.
    const std::vector<std::vector<std::string>> refused = {
        {"list", "--lot", "LOT\xFF"},
        {"list", "--operator", "\xFC"},
        {"list", "--station", "\xFC"},
        {"report", "--lot", "LOT\xFF", folder + "/lot.csv"},
    };
    for (const std::vector<std::string>& args : refused) {
        const CliRun run = archiveBytesCli(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_NE(run.err.find("name is not valid UTF-8 text"), std::string::npos) << run.err;
    }
    // The report was refused before its output file was made.
    EXPECT_FALSE(isThere(folder + "/lot.csv"));
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT lot FROM uploads")), "LOT-\xC3\xBC");
}

TEST_F(CliArchiveBytes, AnArchiveNamedByBytesIsTheFileOfThoseBytes)
{
    // The names differ in a single byte that is not valid UTF-8. If both became the same
    // replacement character, the second run would answer "already archived as 1" instead of
    // "imported 1".
    for (const char* name : {"/a\xFF.sqlite", "/a\xFE.sqlite"}) {
        const CliRun run = bytesCli({"--archive", folder + name, "import", example});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "imported 1\n") << name;   // a file of its own, not the other one
        EXPECT_TRUE(isThere(folder + name)) << name;
    }
    const CliRun listed = bytesCli({"list", "--archive", folder + "/a\xFF.sqlite"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Two line ends: the header and the one upload.
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2);

    // ZEPA_ARCHIVE, and the data folder of XDG_DATA_HOME, by their bytes too.
    CliRun run = bytesCli({"import", example}, {"ZEPA_ARCHIVE=" + folder + "/z\xFF.sqlite"});
    EXPECT_EQ(run.out, "imported 1\n") << run.err;
    // The variable in the run before and the option here must lead to the same file, so the upload
    // is already there.
    run = bytesCli({"import", example, "--archive", folder + "/z\xFF.sqlite"});
    EXPECT_EQ(run.out, "already archived as 1\n") << run.err;
    run = bytesCli({"import", example}, {"ZEPA_ARCHIVE", "XDG_DATA_HOME=" + folder + "/d\xFF"});
    EXPECT_EQ(run.out, "imported 1\n") << run.err;
    EXPECT_TRUE(isThere(folder + "/d\xFF/zepak/archive.sqlite"));
    // Three archives and the data folder, and nothing else: no name was also made in a converted
    // spelling.
    EXPECT_EQ(entries(), (std::set<std::string>{"a\xFF.sqlite", "a\xFE.sqlite", "z\xFF.sqlite", "d\xFF"}));
}

// Takes a file with a non-UTF-8 name through import, show, export and report, and checks that the
// paths are kept byte for byte, both on disk and in what is printed.
TEST_F(CliArchiveBytes, AResultFileNamedByBytesIsImportedAndExportedAsShowReadsIt)
{
    const std::string source = folder + "/src\xFF.tsi";
    std::filesystem::copy_file(std::filesystem::path(example), std::filesystem::path(source));
    CliRun run = archiveBytesCli({"import", source, "--lot", "A"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 1\n");
    const CliRun shown = runZepaCliBytes({"show", source});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(archiveBytesCli({"show", "1"}).out, shown.out);

    const std::string exported = folder + "/exp\xFF.csv";
    run = archiveBytesCli({"export", "1", exported, "--time", "1797239382"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, exported + "\n");   // the line names the very file
    // The file to compare with gets a plain ASCII name, because fileBytes below takes a QString.
    ASSERT_EQ(runZepaCliBytes({"export", example, folder + "/direct.csv", "--time", "1797239382"}).status, 0);
    // Read through std::filesystem::path, as a QString could not name this file.
    std::ifstream written(std::filesystem::path(exported), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(QByteArray::fromStdString(bytes), fileBytes(dir.filePath(QStringLiteral("direct.csv"))));

    const std::string report = folder + "/rep\xFF.csv";
    run = archiveBytesCli({"report", "--lot", "A", report});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(isThere(report));
    // The archive, the source, two exports and the report, with each name exactly as it was given.
    EXPECT_EQ(entries(),
              (std::set<std::string>{"archive.sqlite", "src\xFF.tsi", "exp\xFF.csv", "direct.csv", "rep\xFF.csv"}));
}

// The serials command takes a text file with one serial on each line. A line that is not UTF-8
// refuses the whole file; the same serials in UTF-8 are then stored as two different ones.
TEST_F(CliArchiveBytes, SerialsThatAreNotUtf8AreRefusedAndNoneStored)
{
    ASSERT_EQ(archiveBytesCli({"import", example, "--lot", "K"}).status, 0);
    // In Latin-1 these are K-Ä1 and K-Ö1: two cables that must not become one with a retest.
    const std::string latin1 = folder + "/serials\xFF.txt";
    {
        std::ofstream file(std::filesystem::path(latin1), std::ios::binary);
        // The literals are split because a hex escape takes in as many hex digits as follow:
        // "\xC41" would be read as one escape and not as the byte C4 and the digit 1.
        file << "K-\xC4"
                "1\nK-\xD6"
                "1\n";
    }
    CliRun run = archiveBytesCli({"serials", "1", latin1});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(" line 1: The serial name is not valid UTF-8 text; give it in UTF-8.\n"), std::string::npos)
        << run.err;
    // Checked over the whole table, since no line of a refused file may have been stored.
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM tests WHERE serial IS NOT NULL")), "0");

    {
        std::ofstream file(std::filesystem::path(latin1), std::ios::binary | std::ios::trunc);
        file << "K-\xC3\x84"
                "1\nK-\xC3\x96"
                "1\n";
    }
    // The file keeps its name with the byte FF; only its contents changed. So the text has to be
    // UTF-8, while the path does not.
    run = archiveBytesCli({"serials", "1", latin1});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT group_concat(serial, ' ') FROM tests ORDER BY slot")),
              "K-\xC3\x84"
              "1 K-\xC3\x96"
              "1");
}

// A script relies on all the lines or none: a full disk or a reader that has
// gone is a failure, as for show and check.
TEST_F(CliArchiveBytes, AStandardOutputThatCannotBeWrittenFails)
{
    // Gives list, show and export something to print, so that each really has to write.
    ASSERT_EQ(archiveBytesCli({"import", example}).status, 0);
    // /dev/full can be opened like any device, but each write to it fails as on a full disk.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // With the read end closed, a write to the other end fails with a broken pipe. By default that
    // also raises SIGPIPE, so the status 1 expected below shows that the program reports the
    // failure and does not die of the signal.
    int gone[2];
    ASSERT_EQ(::pipe2(gone, O_CLOEXEC), 0);
    ::close(gone[0]);
    const std::vector<std::vector<std::string>> commands = {
        {"list"},
        {"show", "1"},
        {"import", example, "--lot", "B"},
        {"export", "1", folder + "/out.csv"},
    };
    // The commands run once for each descriptor. The import of lot B finds its upload stored the
    // second time, but it has a line to print either way, so it must fail either way.
    for (const int out : {full, gone[1]}) {
        for (const std::vector<std::string>& args : commands) {
            const CliRun run = archiveBytesCli(args, out);
            EXPECT_EQ(run.status, 1) << args[0] << (out == full ? " to /dev/full" : " to a closed pipe");
            EXPECT_EQ(run.err, "Writing to standard output failed!\n") << args[0];
        }
    }
    ::close(full);
    ::close(gone[1]);
}

TEST_F(CliArchiveBytes, TimesOutsideTheYears1970To9999AreRefused)
{
    // 2^63-1 (no date at all), year 0, 10000-01-01 01:00 and 1969-12-31 23:59:59 here.
    for (const char* time : {"9223372036854775807", "-62167219200", "253402300800", "-3601"}) {
        SCOPED_TRACE(time);
        // Central European time is one hour ahead of UTC in winter, which moves both ends of the
        // range: -3600 is local midnight on 1970-01-01, and -3601 is one second too early. All
        // three commands that take --time must apply the same limits.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"import", example, "--time", time},
              std::vector<std::string>{"export", "1", folder + "/out.csv", "--time", time},
              std::vector<std::string>{"report", "--lot", "", folder + "/lot.csv", "--time", time}}) {
            const CliRun run = archiveBytesCli(args);
            EXPECT_EQ(run.status, 2) << args[0];
            EXPECT_EQ(run.out, "") << args[0];
            EXPECT_EQ(run.err, "--time takes the seconds since 1970 of a moment in the years 1970 to 9999\n")
                << args[0];
        }
    }
    // The refusals came before anything was opened for writing: no archive, no export and no
    // report.
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_EQ(entries(), std::set<std::string>{});
    // The first and the last second, as list shows them.
    ASSERT_EQ(archiveBytesCli({"import", example, "--time", "-3600"}).status, 0);
    // One hour and one second less than 253402300800, which is the start of the year 10000 in UTC;
    // here it is 23:59:59 on the last day of 9999. Another lot makes it a second upload.
    ASSERT_EQ(archiveBytesCli({"import", example, "--lot", "L", "--time", "253402297199"}).status, 0);
    const CliRun run = archiveBytesCli({"list"});
    EXPECT_NE(run.out.find("\n2\t9999-12-31T23:59:59\tL\t"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n1\t1970-01-01T00:00:00\t\t"), std::string::npos) << run.out;
}

// The reason under "Save file failed!", as plain export gives it.
TEST_F(CliArchiveBytes, ExportOntoADeviceSaysWhyAsExportDoes)
{
    ASSERT_EQ(archiveBytesCli({"import", example}).status, 0);
    // The links stand in the scratch folder and point at devices; the third target below lies in a
    // folder that does not exist. The archive's export must give the same text as plain export for
    // each of them.
    std::filesystem::create_symlink("/dev/full", std::filesystem::path(folder + "/full.csv"));
    std::filesystem::create_symlink("/dev/null", std::filesystem::path(folder + "/null.tsi"));
    for (const std::string& target : {folder + "/full.csv", folder + "/null.tsi", folder + "/none/x.csv"}) {
        const CliRun archived = archiveBytesCli({"export", "1", target});
        const CliRun plain = runZepaCliBytes({"export", example, target});
        EXPECT_EQ(archived.status, 1) << target;
        EXPECT_EQ(archived.out, "") << target;
        EXPECT_EQ(archived.err, plain.err) << target;
        EXPECT_NE(archived.err.find("Save file failed!\n" + target + ": "), std::string::npos) << archived.err;
    }
    // stat follows to the device itself. An export that replaced its target by a new file would
    // have left a regular file at /dev/full, which matters when the tests run with the rights to
    // do so.
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

// A bare --until day runs to its end: an upload at the next midnight belongs
// to the next day, in the list and in the lot's report alike.
TEST_F(CliArchiveBytes, UntilADayEndsAtItsMidnightInTheListAndTheReport)
{
    // 2026-12-14 23:59:59 and 2026-12-15 00:00:00 here.
    for (const auto& [variant, time] : {std::pair(1, "1797289199"), std::pair(2, "1797289200")}) {
        const QString file = resultFile(QStringLiteral("m%1.tsi").arg(variant), variantSet(3, variant));
        ASSERT_EQ(archiveBytesCli({"import", file.toStdString(), "--lot", "M", "--time", time}).status, 0);
    }
    // Reduces list to its ids as above. The min keeps substr within the text when a failed run
    // printed less than the header; substr throws if it starts past the end.
    const auto listed = [&](const std::vector<std::string>& range) {
        std::vector<std::string> args{"list"};
        args.insert(args.end(), range.begin(), range.end());
        const CliRun run = archiveBytesCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string ids;
        std::istringstream lines(run.out.substr(std::min(run.out.size(), std::string(kHeader).size())));
        for (std::string line; std::getline(lines, line);)
            ids += line.substr(0, line.find('\t')) + " ";
        return ids;
    };
    // Writes the report and collects the upload ids from its second column. The report has a line
    // for each test, so the set folds the lines of one upload into one id, and also sorts them.
    const auto reported = [&](const std::vector<std::string>& range) {
        std::vector<std::string> args{"report", "--lot", "M", folder + "/m.csv"};
        args.insert(args.end(), range.begin(), range.end());
        const CliRun run = archiveBytesCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::set<std::string> uploads;
        std::ifstream csv(std::filesystem::path(folder + "/m.csv"));
        std::string line;
        std::getline(csv, line);   // the header
        while (std::getline(csv, line)) {
            // For a line that starts "x,2,..." this is the position of the 2; the id runs from
            // there to the next comma.
            const std::size_t upload = line.find(',') + 1;
            uploads.insert(line.substr(upload, line.find(',', upload) - upload));
        }
        // Removed after each case, so that a later case cannot read an old report.
        std::filesystem::remove(std::filesystem::path(folder + "/m.csv"));
        std::string ids;
        for (const std::string& id : uploads)
            ids += id + " ";
        return ids;
    };
    // The two uploads lie one second apart on either side of midnight. A bare day as --until takes
    // in 23:59:59 but not 00:00:00; a time given as 00:00 takes in that second, and so both
    // uploads.
    const struct {
        std::vector<std::string> range;
        const char* ids;
    } cases[] = {
        {{"--until", "2026-12-14"}, "1 "},
        {{"--until", "2026-12-14T23:59:59"}, "1 "},
        {{"--until", "2026-12-15T00:00"}, "2 1 "},
        {{"--since", "2026-12-15"}, "2 "},
        {{"--since", "2026-12-14T23:59:59", "--until", "2026-12-14"}, "1 "},
    };
    for (const auto& c : cases) {
        std::string range;
        for (const std::string& word : c.range)
            range += word + " ";
        SCOPED_TRACE(range);
        EXPECT_EQ(listed(c.range), c.ids);
        std::string sorted = c.ids;   // the report's uploads, oldest first
        // list gives the newest first, while the set in reported() gives the lowest id first. "2 1
        // " is the only expected value here with more than one id.
        if (sorted == "2 1 ")
            sorted = "1 2 ";
        EXPECT_EQ(reported(c.range), sorted);
    }
}

// Started together, as several scripts would: each prints its own line.
std::vector<CliRun> runTogether(const std::vector<QStringList>& argsOfEach)
{
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& args : argsOfEach) {
        processes.push_back(std::make_unique<QProcess>());
        // start() does not wait for the program, so all of them are running before the loop below
        // waits for the first. Waiting in this loop would run them one after another.
        processes.back()->start(QStringLiteral(ZEPA_BUILD_DIR "/src/cli/zepa-cli"), args);
    }
    std::vector<CliRun> runs;
    for (auto& process : processes) {
        CliRun run;
        // A program that crashed or ran past 60 seconds keeps the status that CliRun starts with;
        // its output is collected all the same and shows up in the failure message.
        if (process->waitForFinished(60000) && process->exitStatus() == QProcess::NormalExit)
            run.status = process->exitCode();
        run.out = process->readAllStandardOutput().toStdString();
        run.err = process->readAllStandardError().toStdString();
        runs.push_back(run);
    }
    return runs;
}

// Eight programs race to create the archive and to store the same upload in it. One must win, and
// the other seven must find its row, without an error about a busy or half-made database.
TEST_F(CliArchive, EightProcessesImportingTheSameUploadStoreItOnce)
{
    const QString file = resultFile(QStringLiteral("same.tsi"), variantSet(100, 1));
    const std::vector<CliRun> runs = runTogether(std::vector<QStringList>(
        8, {QStringLiteral("archive"), QStringLiteral("import"), file, QStringLiteral("--archive"), archive}));
    int imported = 0;
    for (const CliRun& run : runs) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out == "imported 1\n" || run.out == "already archived as 1\n") << run.out << run.err;
        // Adds 1 for a run that stored the upload and 0 for one that found it there.
        imported += run.out == "imported 1\n";
    }
    EXPECT_EQ(imported, 1);
    // One upload with 100 tests. The count of the tests table is checked as well, since a loser's
    // rows left behind would not show in uploads.
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*), sum(test_count) FROM uploads")), "1|100");
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM tests")), "100");
}

// The counterpart with eight different uploads: none may be lost or take another's id while the
// writers wait for each other.
TEST_F(CliArchive, EightProcessesImportingDifferentUploadsStoreEight)
{
    std::vector<QStringList> args;
    for (int i = 0; i < 8; ++i)
        args.push_back({QStringLiteral("archive"), QStringLiteral("import"),
                        resultFile(QStringLiteral("d%1.tsi").arg(i), variantSet(100, i)), QStringLiteral("--archive"),
                        archive});
    // The lines must all differ, so no id was given out twice. Eight different lines with
    // "imported 8" among them fit the ids 1 to 8.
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
    // Thirty files of 100 tests each, so that a kill some time after the start has a chance to
    // fall within the storing.
    QStringList files;
    for (int i = 0; i < 30; ++i)
        files << resultFile(QStringLiteral("k%1.tsi").arg(i), variantSet(100, i));
    const QStringList args = QStringList{QStringLiteral("archive"), QStringLiteral("import")} + files
                             + QStringList{QStringLiteral("--archive"), archive};
    ASSERT_EQ(archiveCli({QStringLiteral("import"), kWorkedExample}).status, 0);   // the tables are there
    // The rounds go on with the same archive. A later round meets the uploads that earlier ones
    // stored and carries on after them.
    for (int round = 0; round < 8; ++round) {
        QProcess process;
        process.start(QStringLiteral(ZEPA_BUILD_DIR "/src/cli/zepa-cli"), args);
        ASSERT_TRUE(process.waitForStarted());
        // A random wait of 50 to 399 milliseconds, so that the kill falls at a different point in
        // each round and each test run.
        QThread::msleep(QRandomGenerator::global()->bounded(50, 400));
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
        EXPECT_EQ(sqlite3(archive, QStringLiteral("PRAGMA integrity_check")).substr(0, 2), "ok") << round;
        // Each upload row carries its number of tests. Counting the rows where that number differs
        // from the tests really stored finds an upload cut off in the middle; 0 means there is
        // none.
        EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads u WHERE test_count != "
                                                  "(SELECT count(*) FROM tests t WHERE t.upload_id = u.id)")),
                  "0")
            << round;
    }
    // The same command once more, this time left to finish: files already stored are no error.
    const CliRun finish = runZepaCli(args);
    EXPECT_EQ(finish.status, 0) << finish.err;
    // The thirty files and the worked example, each with its own content hash: nothing is missing
    // and nothing is stored twice.
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*), count(DISTINCT content_sha256) FROM uploads")),
              "31|31");
}

// Played as another user, who may read the archive but not write its folder.
TEST_F(CliArchive, AReadOnlyArchiveIsListedButNotWritten)
{
    // Gives the means to start programs as another user. Where that is not possible the test is
    // skipped, because the owner of the folder would simply be allowed to write.
    const AsNobody nobody;
    if (!nobody.usable())
        GTEST_SKIP() << nobody.why().toStdString();
    const QString program = nobody.copyOf(builtZepaCli());
    const QString results = nobody.copyOf(kWorkedExample);   // the checkout may be out of nobody's reach
    ASSERT_FALSE(program.isEmpty() || results.isEmpty());
    ASSERT_EQ(archiveCli({QStringLiteral("import"), kWorkedExample}).status, 0);
    // A new archive is its maker's alone: this one is shared on purpose.
    QFile::setPermissions(archive, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // A temporary folder is open to its owner alone. Others get the right to read and enter it,
    // without which they could not reach the archive, but not the right to write in it.
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QStringList archiveOption = {QStringLiteral("--archive"), archive};
    CliRun run = runZepaCliProgram(
        program, QStringList{QStringLiteral("archive"), QStringLiteral("list")} + archiveOption, nobody.prefix());
    EXPECT_EQ(run.status, 0) << run.err;
    // The header and one upload: reading works without write access to the folder.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
    run = runZepaCliProgram(program,
                            QStringList{QStringLiteral("archive"), QStringLiteral("import"), results,
                                        QStringLiteral("--lot"), QStringLiteral("B")}
                                + archiveOption,
                            nobody.prefix());
    EXPECT_EQ(run.status, 1);
    // Only the first line is compared, so further text after it does not matter.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "The archive " + archive.toStdString() + " cannot be written: the file or its folder is read-only.");
    // A new archive in a folder that may not be written.
    run = runZepaCliProgram(program,
                            {QStringLiteral("archive"), QStringLiteral("import"), results, QStringLiteral("--archive"),
                             dir.filePath(QStringLiteral("new.sqlite"))},
                            nobody.prefix());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot be written: the file or its folder is read-only"), std::string::npos) << run.err;
    // Neither refused import added a row to the shared archive.
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads")), "1");
}

// Damage an import runs into: the import ends there, names it, and takes no
// more files; what it met is what check finds, with SQLite's findings.
TEST_F(CliArchive, DamageEndsTheImportThatMeetsItAndCheckSaysWhere)
{
    ASSERT_EQ(archiveCli({QStringLiteral("import"), kWorkedExample}).out, "imported 1\n");
    CliRun run = archiveCli({QStringLiteral("check")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ok\n");
    EXPECT_EQ(run.err, "");

    // Overwrites each page of the tests table and leaves those of uploads as they were. A repeat
    // can still be recognised, while storing or reading tests runs into the damage.
    overwritePages(archive, pagesOf(archive, QStringLiteral("tests")));
    const QString damage = QStringLiteral("The archive %1 is damaged (corrupt or cut short).").arg(archive);
    // The order matters. The worked example is answered from sound pages, b.tsi meets the damage,
    // and c.tsi after it must not be tried.
    run = archiveCli({QStringLiteral("import"), kWorkedExample, resultFile(QStringLiteral("b.tsi"), variantSet(100, 1)),
                      resultFile(QStringLiteral("c.tsi"), variantSet(100, 2))});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "already archived as 1\n");   // its own pages are sound
    EXPECT_EQ(run.err.find(damage.toStdString()), 0u) << run.err;
    // The message stands at position 0; a search from position 1 finds a second copy, if there is
    // one.
    EXPECT_EQ(run.err.find(damage.toStdString(), 1), std::string::npos) << "c.tsi was tried as well: " << run.err;
    // The row for b.tsi is not kept without its tests, so the count is still that of the first
    // import.
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads")), "1");

    run = archiveCli({QStringLiteral("show"), QStringLiteral("1")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find(damage.toStdString()), 0u) << run.err;
    run = archiveCli({QStringLiteral("check")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The same sentence as from import and show, followed here by SQLite's own findings, which
    // name the damaged pages.
    EXPECT_EQ(run.err.find((damage + QStringLiteral("\nSQLite says: ")).toStdString()), 0u) << run.err;
    EXPECT_NE(run.err.find("Page "), std::string::npos) << run.err;
}

// Ten pages of a real archive overwritten, as a stray write leaves them: an
// import may never read them, check does.
TEST_F(CliArchive, CheckFindsDamageThatNoOtherCommandRead)
{
    // Twenty files of 100 tests make 2000 rows, enough to spread the tests table over many pages.
    QStringList files;
    for (int i = 0; i < 20; ++i)
        files << resultFile(QStringLiteral("f%1.tsi").arg(i), variantSet(100, i));
    ASSERT_EQ(archiveCli(QStringList{QStringLiteral("import")} + files).status, 0);
    std::vector<qint64> pages = pagesOf(archive, QStringLiteral("tests"));
    // More than twenty pages, so that cutting the list to ten damages a part of the table and
    // leaves the rest whole.
    ASSERT_GT(pages.size(), 20u);
    pages.resize(10);
    overwritePages(archive, pages);
    const CliRun run = archiveCli({QStringLiteral("check")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
    // The first overwritten page must be named, so that a reader of the message can tell where the
    // damage lies.
    EXPECT_NE(run.err.find("Page " + std::to_string(pages.front())), std::string::npos) << run.err;
}

// A FIFO would hold open() for ever: each command refuses it, and a link to
// one, at once (a regression ends at the time limit instead of hanging).
TEST_F(CliArchive, AFifoOrALinkToOneIsRefusedAtOnce)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.sqlite"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link.sqlite"));
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString serials = dir.filePath(QStringLiteral("serials.txt"));
    writeFile(serials, "SN-1\n");
    // The seven archive commands, each with the arguments it needs, so that none is refused for
    // wrong usage before it looks at the archive. With two targets that makes fourteen runs.
    const QStringList commands[] = {
        {QStringLiteral("list")},
        {QStringLiteral("import"), kWorkedExample},
        {QStringLiteral("show"), QStringLiteral("1")},
        {QStringLiteral("export"), QStringLiteral("1"), dir.filePath(QStringLiteral("out.tsi"))},
        {QStringLiteral("report"), QStringLiteral("--lot"), QStringLiteral("L"), dir.filePath(QStringLiteral("r.csv"))},
        {QStringLiteral("serials"), QStringLiteral("1"), serials},
        {QStringLiteral("check")},
    };
    for (const QString& target : {fifo, link}) {
        for (const QStringList& command : commands) {
            // The limit of 20 seconds ends a run that hangs at the FIFO; it would then miss the
            // status 1 and the message expected below.
            const CliRun run = runZepaCli(QStringList{QStringLiteral("archive")} + command
                                              + QStringList{QStringLiteral("--archive"), target},
                                          {}, 20000);
            const std::string name = command.front().toStdString() + " " + target.toStdString();
            EXPECT_EQ(run.status, 1) << name << ": " << run.err;
            EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << name << ": " << run.err;
        }
    }
    // A FIFO is listed only with QDir::System. Three entries also mean that export and report left
    // no output file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 3);   // the FIFO, the link, serials.txt
}

// Without a home folder there is no data folder: "" + "/.local/share" would be
// the root's. An XDG_DATA_HOME that is a file is named as what it is.
TEST_F(CliArchive, WithoutAHomeFolderThereIsNoDefaultArchive)
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // Noted beforehand, because a machine may have such a folder already; only one that appears
    // during the test counts against the program.
    const bool rootHadLocal = QFileInfo::exists(QStringLiteral("/.local"));
    // XDG_DATA_HOME would name the data folder by itself, and HOME would not be looked at.
    qunsetenv("XDG_DATA_HOME");
    // An empty HOME and a relative one both count as no home folder. Taken as it is, the relative
    // one would put an archive below whatever folder the program was started in.
    for (const char* value : {"", "relative-home"}) {
        qputenv("HOME", value);
        for (const QStringList& command :
             {QStringList{QStringLiteral("import"), kWorkedExample}, QStringList{QStringLiteral("list")}}) {
            const CliRun run = cli(QStringList{QStringLiteral("archive")} + command);
            EXPECT_EQ(run.status, 1) << value;
            EXPECT_EQ(run.out, "") << value;
            EXPECT_NE(run.err.find("there is no home folder"), std::string::npos) << value << ": " << run.err;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative-home")));
    if (!rootHadLocal)
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/.local")));

    const QString file = dir.filePath(QStringLiteral("data"));
    writeFile(file, "a file");
    // HOME is put back first, so that the failure below comes from XDG_DATA_HOME alone.
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", file.toUtf8());
    const CliRun run = cli({QStringLiteral("archive"), QStringLiteral("import"), kWorkedExample});
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(run.status, 1);
    // The message names the archive that was wanted and also the part of its path that stands in
    // the way.
    EXPECT_EQ(run.err, "The archive " + file.toStdString()
                           + "/zepak/archive.sqlite cannot be made: " + file.toStdString() + " is not a folder.\n");
    EXPECT_EQ(fileBytes(file), QByteArray("a file"));
}

// Export puts a new file in the old one's place (another inode), and only when
// it is whole: a write that fails half-way leaves the old file as it was.
TEST_F(CliArchive, ExportReplacesTheFileWholeOrNotAtAll)
{
    ASSERT_EQ(archiveCli({QStringLiteral("import"), resultFile(QStringLiteral("h.tsi"), variantSet(100, 1))}).status,
              0);
    const QString output = dir.filePath(QStringLiteral("out.tsi"));
    // Gives the inode number, which tells a replaced file from one rewritten in place, or 0 when
    // there is nothing at the path.
    const auto inodeOf = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    writeFile(output, "old");
    const ino_t before = inodeOf(output);
    CliRun run = archiveCli({QStringLiteral("export"), QStringLiteral("1"), output});
    EXPECT_EQ(run.status, 0) << run.err;
    // A .tsi export gives back the very bytes of the file that was imported.
    EXPECT_EQ(fileBytes(output), fileBytes(dir.filePath(QStringLiteral("h.tsi"))));
    EXPECT_NE(inodeOf(output), before);

    writeFile(output, "old");
    {
        // The reader's index beside the archive is there already, at its full
        // size: only the export's own writes meet the limit.
        auto holder = openForWriting(archive);
        ASSERT_TRUE(holder);
        // Far below the 24917 bytes, so the write breaks off part of the way. Locals are destroyed
        // in reverse order, so this one goes before holder closes the archive.
        const FileSizeLimit full(4096);   // 100 results make a 24917-byte file
        run = archiveCli({QStringLiteral("export"), QStringLiteral("1"), output});
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Save file failed!\n" + output.toStdString() + ": File too large\n");
    EXPECT_EQ(fileBytes(output), QByteArray("old"));
    // Hidden files are listed too, so an unfinished file named after out.tsi would be counted as a
    // second one.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("out*")}, QDir::Files | QDir::Hidden).size(), 1);
}

// Another user lists an archive of theirs that is read-only for now (0444) in
// a folder they may write: nothing is left beside it, so once it is made
// writable again their imports go in.
TEST_F(CliArchive, AReadOnlyArchiveListedLeavesNothingThatKeepsItReadOnly)
{
    // This needs a second user for the reading and the right to give files away to that user;
    // where it cannot be had, the test is skipped.
    const AsNobody nobody;
    if (!nobody.usable())
        GTEST_SKIP() << nobody.why().toStdString();
    const QString program = nobody.copyOf(builtZepaCli());
    const QString results = nobody.copyOf(kWorkedExample);
    ASSERT_FALSE(program.isEmpty() || results.isEmpty());
    const passwd* user = ::getpwnam("nobody");
    const QString folder = nobody.reachablePath(QStringLiteral("archives"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString theirs = folder + QStringLiteral("/archive.sqlite");
    // The archive is made by the user who runs the tests, and handed over with its folder by chown
    // below.
    ASSERT_EQ(runZepaCli({QStringLiteral("archive"), QStringLiteral("import"), kWorkedExample,
                          QStringLiteral("--archive"), theirs})
                  .status,
              0);
    for (const QString& path : {folder, theirs})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid), 0);
    // Read-only for its owner as well, while the folder stays writable: this is the case in which
    // a reader could create files beside the archive.
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0444), 0);
    const QStringList option = {QStringLiteral("--archive"), theirs};

    CliRun run = runZepaCliProgram(program, QStringList{QStringLiteral("archive"), QStringLiteral("list")} + option,
                                   nobody.prefix());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
    run = runZepaCliProgram(program, QStringList{QStringLiteral("archive"), QStringLiteral("check")} + option,
                            nobody.prefix());
    EXPECT_EQ(run.out, "ok\n") << run.err;
    // SQLite gives the files it makes beside a database the mode of the database. One left over
    // from now would be 0444 and would still be in the way after the chmod below, so list and
    // check must leave the archive alone in its folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("archive.sqlite")});

    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0644), 0);
    run = runZepaCliProgram(program,
                            QStringList{QStringLiteral("archive"), QStringLiteral("import"), results,
                                        QStringLiteral("--lot"), QStringLiteral("B")}
                                + option,
                            nobody.prefix());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 2\n");
}

// A home folder the user may not write: the folder that cannot be made is named.
TEST_F(CliArchive, AHomeThatMayNotBeWrittenIsSaidSo)
{
    const AsNobody nobody;
    if (!nobody.usable())
        GTEST_SKIP() << nobody.why().toStdString();
    const QString program = nobody.copyOf(builtZepaCli());
    const QString results = nobody.copyOf(kWorkedExample);
    ASSERT_FALSE(program.isEmpty() || results.isEmpty());
    // Made by the user who runs the tests, so the other user may enter it but not create anything
    // in it.
    const QString home = nobody.reachablePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkdir(home));   // root's, 0755
    // env comes after the switch of user and sets the environment of the program itself. Both
    // variables that could name an archive are removed, so that HOME decides.
    const CliRun run = runZepaCliProgram(
        program, {QStringLiteral("archive"), QStringLiteral("import"), results},
        nobody.prefix()
            + QStringList{QStringLiteral("env"), QStringLiteral("-u"), QStringLiteral("XDG_DATA_HOME"),
                          QStringLiteral("-u"), QStringLiteral("ZEPA_ARCHIVE"), QStringLiteral("HOME=") + home});
    EXPECT_EQ(run.status, 1);
    // The path needs .local, share and zepak. The first of them already fails, so the message
    // names .local and not a folder further down. The one arg() fills in both places of %1.
    EXPECT_EQ(run.err, QStringLiteral("The archive %1/.local/share/zepak/archive.sqlite cannot be made: the folder "
                                      "%1/.local cannot be made (Permission denied).\n")
                           .arg(home)
                           .toStdString());
}

// Uploads from an emulated tester, with the archive in the scratch folder. An upload that cannot
// be archived goes to the queue in the data folder, which outlives a single test, unlike the
// scratch folder.
class CliUploadArchive : public CliArchive {
protected:
    QString queue = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/zepak/archive-queue");

    // Starts an emulator that holds the given results and runs upload against its port. The
    // emulator is a local, so it stays up until the program has ended. The output is named without
    // an ending, and the program adds .tsi.
    CliRun upload(const ResultSet& set, QStringList extra)
    {
        auto emulator = startEmulator(EmulatorConfig{set, {}, 0});
        const QString port = QString::fromStdString(emulator->slavePath());
        // Kept for the test, because the archive records the port as the upload's source and the
        // emulator may get another one each time.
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
    // Standard output carries just the file's name, for scripts; the word about the archive goes
    // to standard error.
    EXPECT_EQ(run.out, dir.filePath(QStringLiteral("out.tsi")).toStdString() + "\n");
    EXPECT_NE(run.err.find("archived as 1\n"), std::string::npos) << run.err;
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT lot, source, test_count, taken_at FROM uploads")),
              "WO-4711|" + port_ + "|12|1797239382");

    // Other results, so an upload that was archived after all would show up as a second row and
    // not pass for a repeat.
    run = upload(variantSet(12, 2), {QStringLiteral("--no-archive"), QStringLiteral("--archive"), archive});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads")), "1");
}

// An archive that cannot be written: the file is still written, the upload
// waits in the queue, and the next upload to a sound archive takes it along.
TEST_F(CliUploadArchive, AnUploadThatCannotBeArchivedWaitsInTheQueue)
{
    // The queue is shared with other tests, and the counts below need it to start empty.
    QDir(queue).removeRecursively();
    writeFile(archive, "not an archive");
    CliRun run =
        upload(variantSet(5, 7), {QStringLiteral("--lot"), QStringLiteral("L"), QStringLiteral("--archive"), archive});
    // The status reports the missing archiving, although the result file was written and its name
    // printed.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dir.filePath(QStringLiteral("out.tsi")).toStdString() + "\n");
    EXPECT_NE(run.err.find("Not archived: " + archive.toStdString() + " is not a results archive"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("waits in the local queue"), std::string::npos) << run.err;
    EXPECT_EQ(QDir(queue).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(fileBytes(archive), QByteArray("not an archive"));

    // With the text file gone, the next upload creates a sound archive at the same path.
    QFile::remove(archive);
    // A different variant, so that this upload and the waiting one are two uploads and not one and
    // its repeat.
    run =
        upload(variantSet(5, 8), {QStringLiteral("--lot"), QStringLiteral("L"), QStringLiteral("--archive"), archive});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(QDir(queue).entryList(QDir::Files).size(), 0);
    // The new upload and the one from the queue, under the lot that the first command gave: the
    // queue entry kept it.
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads WHERE lot = 'L'")), "2");
}

// A writer waiting at a FIFO: its open() returns only once a reader opens the
// FIFO, so whether it returned tells whether anyone opened it meanwhile.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path) : path_(QFile::encodeName(path))
    {
        // The thread starts in the body, when path_ and opened_ are ready for it. The open blocks
        // in the thread, so the test itself can go on.
        writer_ = std::thread([this] {
            const int fd = ::open(path_.constData(), O_WRONLY | O_CLOEXEC);
            // Set as soon as open() returns, whether it gave a descriptor or failed: either way
            // the wait is over.
            opened_ = true;
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~FifoWatch()
    {
        // Opened as a reader here, so that the waiting writer goes on and ends.
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The reader's end must be opened before this and closed after it. Without a reader the
        // thread would stay in open() and join() would not return. O_NONBLOCK keeps the opening
        // here from waiting in turn when the writer has already gone.
        writer_.join();
        if (fd >= 0)
            ::close(fd);
    }
    // The thread holds a pointer to this object, so the object must stay where it is.
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    bool opened() const { return opened_; }

private:
    QByteArray path_;
    // Written by the thread and read by the test while both run, hence atomic.
    std::atomic<bool> opened_{false};
    std::thread writer_;
};

// The kind of file at path itself: lstat does not follow a link, so a link to a FIFO gives
// S_IFLNK. 0 means that there is nothing.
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
    // The names have the form of queue entries, a number and the ending .upload, so that the
    // program looks at them at all.
    const QString fifo = ownQueue + QStringLiteral("/000000000001-fifo.upload");
    // Outside the queue, so the queue holds the link and not its target, and the two can be
    // watched separately.
    const QString target = dir.filePath(QStringLiteral("elsewhere.fifo"));
    const QString link = ownQueue + QStringLiteral("/000000000002-link.upload");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    const FifoWatch fifoWatch(fifo);
    // Opening the link would open this FIFO, so the writer waits at the target.
    const FifoWatch linkWatch(target);

    auto emulator = startEmulator(EmulatorConfig{variantSet(4, 3), {}, 0});
    // The data folder is set through env for this one program, and the environment of the test
    // process is not touched.
    const CliRun run =
        runZepaCli({QStringLiteral("upload"), QStringLiteral("--port"), QString::fromStdString(emulator->slavePath()),
                    dir.filePath(QStringLiteral("out")), QStringLiteral("--time"), QStringLiteral("1797239382"),
                    QStringLiteral("--lot"), QStringLiteral("L"), QStringLiteral("--archive"), archive},
                   {QStringLiteral("/usr/bin/env"), QStringLiteral("XDG_DATA_HOME=") + dataHome.path()}, 30000);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("archived as 1\n"), std::string::npos) << run.err;
    // The program's own upload went in, although two entries that cannot be read lie in the queue.
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads WHERE lot = 'L'")), "1");
    EXPECT_FALSE(fifoWatch.opened()) << "the FIFO in the queue was opened";
    EXPECT_FALSE(linkWatch.opened()) << "the FIFO a queue entry links to was opened";
    // Both left where they were; the program's own entry is gone.
    EXPECT_EQ(kindAt(fifo), mode_t(S_IFIFO));
    EXPECT_EQ(kindAt(link), mode_t(S_IFLNK));
    // QDir::System brings in the FIFO. The two that were placed here are the only entries, so the
    // program left none of its own.
    EXPECT_EQ(QDir(ownQueue).entryList(QDir::Files | QDir::System).size(), 2);
}

TEST_F(CliUploadArchive, ALotWithALineBreakIsWrongUsageBeforeTheTesterIsAsked)
{
    // /dev/null is no tester. Status 2 and not 1 shows that the lot was turned down as wrong usage
    // before the port came into play.
    const CliRun run =
        runZepaCli({QStringLiteral("upload"), QStringLiteral("--port"), QStringLiteral("/dev/null"),
                    dir.filePath(QStringLiteral("out")), QStringLiteral("--lot"), QStringLiteral("a\nb")});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out.tsi"))));
}

}   // namespace
