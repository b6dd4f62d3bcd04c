// zepa-cli archive report and archive serials as a script runs them, on a real
// archive holding the fixture lot; the report's counts against `zepa-cli check`.

#include "../print/pdf_tools.h"
#include "cli_run.h"
#include "lot_fixture.h"
#include "results/local_time.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using namespace zepa;
using namespace zepa::test;

// Gives each test its own temporary folder and archive, and drives the program through its command
// line. importLot() has to come before giveSerials() and report(), or another import into lot WO-7
// in its place, because those name upload numbers 1 and 2 or that lot.
class LotReportCli : public ::testing::Test {
protected:
    // Declared first because the paths below are built from it: members are initialised in order
    // of declaration. Its destructor removes the folder with the archive and the files in it.
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
    QString first = dir.filePath(QStringLiteral("first.tsi"));
    QString second = dir.filePath(QStringLiteral("second.tsi"));

    // Appends --archive after the caller's arguments, so all calls within one test work on the
    // same temporary archive.
    CliRun archiveCli(const QStringList& args)
    {
        return runZepaCli(QStringList{QStringLiteral("archive")} + args
                          + QStringList{QStringLiteral("--archive"), archive});
    }

    // The fixture lot in the archive as uploads 1 and 2 of lot WO-7, each checked against its test 1.
    void importLot()
    {
        writeResults(first, lotFirstUpload());
        writeResults(second, lotSecondUpload());
        // The order matters: the first import becomes upload 1 and the second upload 2, the
        // numbers the tests use. The two times are 3618 seconds apart, both in the morning of
        // 2026-12-14 in UTC.
        for (const auto& [file, time] : {std::pair(first, "1797239382"), std::pair(second, "1797243000")}) {
            const CliRun run =
                archiveCli({QStringLiteral("import"), file, QStringLiteral("--lot"), QStringLiteral("WO-7"),
                            QStringLiteral("--reference"), QStringLiteral("1"), QStringLiteral("--operator"),
                            QStringLiteral("olga"), QStringLiteral("--time"), QString::fromLatin1(time)});
            // A failed ASSERT returns from this helper alone, not from the test that called it;
            // that return is also why the helper must be void.
            ASSERT_EQ(run.status, 0) << run.err;
        }
    }

    void giveSerials()
    {
        // Upload 1's list ends its lines with LF and has a blank seventh line for the empty test;
        // upload 2's uses CRLF and has no line end after the last serial. So both line endings and
        // an unfinished last line are read here.
        const QString a = dir.filePath(QStringLiteral("a.txt")), b = dir.filePath(QStringLiteral("b.txt"));
        writeBytes(a, kFirstSerials);
        writeBytes(b, kSecondSerials);
        for (const auto& [id, file] : {std::pair(QStringLiteral("1"), a), std::pair(QStringLiteral("2"), b)}) {
            const CliRun run = archiveCli({QStringLiteral("serials"), id, file});
            ASSERT_EQ(run.status, 0) << run.err;
            // Success prints nothing on standard output. Warnings go to standard error, which is
            // shown here only if the status is wrong.
            EXPECT_EQ(run.out, "");
        }
    }

    std::string report(const QString& name, const QStringList& extra = {})
    {
        // An absolute name is used as it stands, which lets a PDF go to a place outside the
        // temporary folder; a plain name lands inside it. The name's ending picks PDF or CSV.
        const QString path = QFileInfo(name).isAbsolute() ? name : dir.filePath(name);
        const CliRun run =
            archiveCli(QStringList{QStringLiteral("report"), QStringLiteral("--lot"), QStringLiteral("WO-7"), path,
                                   QStringLiteral("--time"), QStringLiteral("1797250000")}
                       + extra);
        // EXPECT rather than ASSERT, since a function that returns a value can't use ASSERT. After
        // a failure the caller still gets a string, empty if the file can't be opened.
        EXPECT_EQ(run.status, 0) << run.err;
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
};

// The verdict column of every CSV line.
std::map<std::string, int> csvVerdicts(const std::string& csv)
{
    std::map<std::string, int> counts;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);   // the header
    while (std::getline(lines, line)) {
        // A plain split at commas, without regard to quotes. Commas in the findings do no harm, as
        // that column comes after the verdict, but one in an earlier column would shift the
        // verdict away from index 8.
        std::vector<std::string> fields;
        std::stringstream fieldStream(line);
        std::string field;
        while (std::getline(fieldStream, field, ','))
            fields.push_back(field);
        if (fields.size() >= 9)
            ++counts[fields[8]];
    }
    return counts;
}

// Sets two independent counts side by side: the verdicts `check` prints for the two result files,
// and those in the CSV made from the archive. Both use test 1 of each file as the reference, so
// they must agree.
TEST_F(LotReportCli, CountsEqualCheckOnTheLotsUploads)
{
    importLot();
    std::map<std::string, int> checked;
    for (const QString& file : {first, second}) {
        const CliRun run =
            runZepaCli({QStringLiteral("check"), file, QStringLiteral("--reference"), QStringLiteral("1")});
        std::istringstream lines(run.out);
        std::string number, verdict;
        // Takes the first two words of each line and skips the rest, up to 1000 characters, so the
        // findings are never read as a number and verdict.
        while (lines >> number >> verdict) {
            ++checked[verdict];
            lines.ignore(1000, '\n');
        }
    }
    // Upload 1 gives 5 PASS (tests 1 to 5), 2 FAIL (6 and 8) and 1 EMPTY (7); upload 2 gives 2
    // PASS and 1 FAIL. That makes 7, 3 and 1, or 11 tests.
    EXPECT_EQ(checked, (std::map<std::string, int>{{"PASS", 7}, {"FAIL", 3}, {"EMPTY", 1}}));
    const std::string csv = report(QStringLiteral("lot.csv"));
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "lot,upload,slot,serial,time,operator,station,pins,verdict,findings");
    EXPECT_EQ(csvVerdicts(csv), checked);
}

// Follows the serials from the text files into the CSV rows, then into the cable counts and yields
// on the PDF's first page.
TEST_F(LotReportCli, SerialsMakeARetestAndTheYieldsDiffer)
{
    importLot();
    giveSerials();
    const std::string csv = report(QStringLiteral("lot.csv"));
    // Test 6 of upload 1 and test 1 of upload 2 are one cable.
    EXPECT_NE(csv.find("WO-7,1,6,SN6,2026-12-14T"), std::string::npos) << csv;
    // The empty test keeps its row, with nothing in the serial column. The date is that of the
    // import time, in local time as the rows are written, so it holds for zones from UTC-9 to
    // UTC+14.
    EXPECT_NE(csv.find("WO-7,1,7,,2026-12-14T"), std::string::npos) << csv;
    EXPECT_NE(csv.find("WO-7,2,1,SN6,"), std::string::npos) << csv;
    // The comma right after the serial shows that the last line was read whole and that no
    // carriage return stayed in the field.
    EXPECT_NE(csv.find("WO-7,2,3,SN10,"), std::string::npos) << csv;

    const std::string pdf = outputPath("lot-report-retest.pdf");
    report(QString::fromStdString(pdf));
    const int pages = pdfPageCount(pdf);
    ASSERT_GE(pages, 2);
    const std::string page1 = pdfPageText(pdf, 1);
    // Of 11 tests one is empty and one a retest, leaving 9 cables. SN6, SN8 and SN10 fail their
    // first test, so 6 / 9 = 66.7 %; SN6 then passes, so 7 / 9 = 77.8 %.
    EXPECT_NE(page1.find("first-pass yield: 66.7 % (6 of 9 cables)"), std::string::npos) << page1;
    EXPECT_NE(page1.find("final yield: 77.8 % (7 of 9 cables)"), std::string::npos) << page1;
    EXPECT_NE(page1.find("Cables: 9 by serial number (1 retest)"), std::string::npos) << page1;
    EXPECT_NE(pdfPageSize(pdf).find("(A4)"), std::string::npos) << pdfPageSize(pdf);
    for (int page = 1; page <= pages; ++page) {
        const std::string text = pdfPageText(pdf, page);
        EXPECT_NE(text.find("Lot report: WO-7"), std::string::npos) << "page " << page;
        EXPECT_NE(text.find("Page " + std::to_string(page) + " of " + std::to_string(pages)), std::string::npos);
    }
    // Pictures drawn as lines and text, never as bitmaps: the PDF holds no image.
    const CommandResult images = runCommand("pdfimages -list " + shellQuoted(pdf) + " 2>&1");
    EXPECT_EQ(images.exitCode, 0);
    // pdfimages prints two header lines before its entries, so a third line would be an image.
    // Messages on standard error are merged in and would raise the count too.
    EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n'), 2) << images.out;   // the list's header alone
}

// The command line's "straight" and the window's "straight-through" are one
// reference, and a line open at both ends is an "Open" in the chart as in its finding.
TEST_F(LotReportCli, ReferencesAndFaultsNamedAsTheWindowNamesThem)
{
    writeResults(first, lotFirstUpload());
    const CliRun run = archiveCli({QStringLiteral("import"), first, QStringLiteral("--lot"), QStringLiteral("WO-7"),
                                   QStringLiteral("--reference"), QStringLiteral("straight")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string pdf = outputPath("lot-report-names.pdf");
    report(QString::fromStdString(pdf));
    const std::string page1 = pdfPageText(pdf, 1);
    EXPECT_NE(page1.find("References: straight-through"), std::string::npos) << page1;
    // Only upload 1 is imported and no serials are given, so each failed test counts as a cable:
    // tests 6 and 8. The empty test 7 is not among them.
    EXPECT_NE(page1.find("Faults by kind, counted per cable, over 2 failed cables"), std::string::npos) << page1;
    EXPECT_EQ(page1.find("Not connected"), std::string::npos) << page1;
    EXPECT_NE(page1.find("Open: line 06 is not connected at either end"), std::string::npos) << page1;
    const std::string csv = report(QStringLiteral("names.csv"));
    EXPECT_NE(csv.find("Open: line 06 is not connected at either end"), std::string::npos) << csv;
}

// A test of another result file as the reference (PATH:N): the report checks
// the failed tests against that test's own record and names it as given.
TEST_F(LotReportCli, AReferenceTestOfAnotherFileIsCheckedAgainAndNamedAsGiven)
{
    writeResults(first, lotFirstUpload());
    writeResults(second, lotSecondUpload());
    // The second file is written but never imported: it serves only as the source of the
    // reference, its test 1, a good cable.
    const QString reference = second + QStringLiteral(":1");
    const CliRun run = archiveCli({QStringLiteral("import"), first, QStringLiteral("--lot"), QStringLiteral("WO-7"),
                                   QStringLiteral("--reference"), reference});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string csv = report(QStringLiteral("other.csv"));
    // The line end straight after the text shows that this is the row's only finding.
    EXPECT_NE(csv.find(",FAIL,Open: line 06 is not connected at either end\r\n"), std::string::npos) << csv;
    const std::string pdf = outputPath("lot-report-other-file.pdf");
    report(QString::fromStdString(pdf));
    std::string text;
    // The pages are joined, so the checks don't depend on which page holds the text.
    for (int page = 1; page <= pdfPageCount(pdf); ++page)
        text += pdfPageText(pdf, page);
    EXPECT_NE(text.find("References: " + reference.toStdString()), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: 1 difference from \"" + reference.toStdString() + '"'), std::string::npos) << text;
}

// Each row of a report of two uploads carries its own upload's time, operator
// and station, not those of the lot's first upload.
TEST_F(LotReportCli, EachRowCarriesItsOwnUploadsTimeOperatorAndStation)
{
    writeResults(first, lotFirstUpload());
    writeResults(second, lotSecondUpload());
    const struct {
        QString file;
        const char* time;
        const char* who;
        const char* where;
    } uploads[] = {{first, "1797239382", "olga", "bench-1"}, {second, "1797243000", "piet", "bench-2"}};
    for (const auto& u : uploads)
        ASSERT_EQ(archiveCli({QStringLiteral("import"), u.file, QStringLiteral("--lot"), QStringLiteral("WO-7"),
                              QStringLiteral("--operator"), QString::fromLatin1(u.who), QStringLiteral("--station"),
                              QString::fromLatin1(u.where), QStringLiteral("--time"), QString::fromLatin1(u.time)})
                      .status,
                  0);
    const std::string csv = report(QStringLiteral("lot.csv"));
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);   // the header
    std::map<std::string, int> rows;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::stringstream fieldStream(line);
        for (std::string field; std::getline(fieldStream, field, ',');)
            fields.push_back(field);
        ASSERT_GE(fields.size(), 7u) << line;
        // Any upload number other than 1 is compared with the second entry; the row counts after
        // the loop catch a number that is neither 1 nor 2.
        const auto& u = uploads[fields[1] == "1" ? 0 : 1];
        // The expected time is formatted in the local zone at run time, so this check isn't tied
        // to one time zone.
        EXPECT_EQ(fields[4], formatLocalTime(std::stoll(u.time), "%Y-%m-%dT%H:%M:%S")) << line;
        EXPECT_EQ(fields[5], u.who) << line;
        EXPECT_EQ(fields[6], u.where) << line;
        ++rows[fields[1]];
    }
    // All 8 tests of upload 1 have a row, the empty one included.
    EXPECT_EQ(rows, (std::map<std::string, int>{{"1", 8}, {"2", 3}}));
}

// The upload numbers below follow from the order of the imports: 1 and 2 from importLot(), then 3
// for lot WO-8 and 4 for the upload without a lot. An import added in between would shift them.
TEST_F(LotReportCli, SerialsFileAndReportFailuresSayWhy)
{
    importLot();
    const QString tooLong = dir.filePath(QStringLiteral("long.txt"));
    writeBytes(tooLong, "A\nB\nC\nD\n");
    CliRun run = archiveCli({QStringLiteral("serials"), QStringLiteral("2"), tooLong});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("has 4 lines; upload 2 holds 3 tests"), std::string::npos) << run.err;

    // Another lot's cable: stored, with a warning.
    const QString other = dir.filePath(QStringLiteral("other.tsi"));
    writeResults(other, lotSecondUpload());
    ASSERT_EQ(archiveCli({QStringLiteral("import"), other, QStringLiteral("--lot"), QStringLiteral("WO-8")}).status, 0);
    const QString one = dir.filePath(QStringLiteral("one.txt"));
    // One line for an upload of eight tests is accepted: a list may be shorter than the upload,
    // but not longer, as the four lines for three tests above show.
    writeBytes(one, "SN1\n");
    ASSERT_EQ(archiveCli({QStringLiteral("serials"), QStringLiteral("1"), one}).status, 0);
    run = archiveCli({QStringLiteral("serials"), QStringLiteral("3"), one});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "warning: serial SN1 (test 001) is also in lot WO-7\n");

    // A cable already given to an upload without a lot is worth the same second look.
    const QString noLot = dir.filePath(QStringLiteral("no-lot.tsi"));
    ResultSet unlotted = lotSecondUpload();
    // A good cable in place of the short makes this set differ from the ones stored before it.
    unlotted.records[2] = lotGood();
    writeResults(noLot, unlotted);
    ASSERT_EQ(archiveCli({QStringLiteral("import"), noLot}).status, 0);   // upload 4, no lot
    const QString two = dir.filePath(QStringLiteral("two.txt"));
    // The blank first line skips test 1, so SN2 goes to test 2, which the warning below names as
    // test 002.
    writeBytes(two, "\nSN2\n");
    ASSERT_EQ(archiveCli({QStringLiteral("serials"), QStringLiteral("4"), two}).status, 0);
    run = archiveCli({QStringLiteral("serials"), QStringLiteral("1"), two});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "warning: serial SN2 (test 002) is also in lot (no lot)\n");

    // Status 2 stands for a command line that can't be used, such as a missing --lot or an unknown
    // file ending; status 1 for a well-formed command that fails on its data or files. The --since
    // case fails because both uploads date from December 2026.
    struct Case {
        QStringList args;
        int status;
        const char* message;
    } cases[] = {
        {{QStringLiteral("report"), dir.filePath(QStringLiteral("x.csv"))}, 2, "archive report needs --lot L"},
        {{QStringLiteral("report"), QStringLiteral("--lot"), QStringLiteral("WO-7"),
          dir.filePath(QStringLiteral("x.txt"))},
         2,
         "use a name ending in .pdf or .csv"},
        {{QStringLiteral("report"), QStringLiteral("--lot"), QStringLiteral("WO-9"),
          dir.filePath(QStringLiteral("x.csv"))},
         1,
         "No tests archived in lot \"WO-9\""},
        {{QStringLiteral("report"), QStringLiteral("--lot"), QStringLiteral("WO-7"), QStringLiteral("--since"),
          QStringLiteral("2027-01-01"), dir.filePath(QStringLiteral("x.csv"))},
         1,
         "in that time"},
        {{QStringLiteral("report"), QStringLiteral("--lot"), QStringLiteral("WO-7"),
          dir.filePath(QStringLiteral("none/x.pdf"))},
         1,
         "Cannot write"},
        {{QStringLiteral("serials"), QStringLiteral("9"), one}, 1, "upload"},
        {{QStringLiteral("serials"), QStringLiteral("x"), one}, 2, "ID is an upload's number"},
        {{QStringLiteral("serials"), QStringLiteral("1"), dir.path()}, 1, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        run = archiveCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Three of the cases above name x.csv as their output, and none of them may leave a file
    // behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.csv"))));
}

}   // namespace
