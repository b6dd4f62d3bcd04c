// zepa-cli part and check --part, run as the real program on a real SQLite file
// and on a database of the test run's PostgreSQL server. Runs in Central
// European time; --time 1797239382 is 2026-12-14 10:09:42 there.

#include "archive_fixture.h"
#include "cli_run.h"
#include "each_engine.h"
#include "pg_test_server.h"
#include "record_builder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zepa;
using namespace zepa::test;

// Eight tab-separated columns. A draft without a description still has all of them, so its row
// ends in three tabs with nothing between them; on an archive without parts this line is the whole
// output of list.
const char* const kListHeader = "number\trevision\tstate\tpins\tlinks\tapproved_by\tapproved_at\tdescription\n";

// Each test runs once per database engine. Nothing is called in-process: part() goes through
// cli(), which starts the program, so one step hands its result to the next only through the
// archive. The result file in lot serves three uses: wiring for part add, samples for part verify,
// and the lot that check judges.
class CliPart : public OnEachEngine {
protected:
    void SetUp() override
    {
        // The base goes first because it may skip the test. A skip there only leaves the base's
        // own SetUp, hence the IsSkipped() test before any more work is done.
        OnEachEngine::SetUp();
        if (IsSkipped())
            return;
        // Test 1 a good 6-pin cable with its grounds joined, test 2 with pins 2
        // and 5 crossed, test 3 with pin 6 open, test 4 empty, test 5 damaged.
        ResultSet set{};
        // Tests are numbered from 1, so records[0] is test 1 and records[4] is test 5. The count
        // has to cover them all; test(9) lies beyond it on purpose.
        set.count = 5;
        set.records[0] = RecordBuilder().pins(6).straight().groundsJoined();
        // The crossing takes two links, 2 to 5 and 5 to 2, in place of 2 to 2 and 5 to 5. Against
        // a straight cable that makes four differences: two links missing and two extra.
        set.records[1] =
            RecordBuilder().pins(6).link(1, 1).link(2, 5).link(3, 3).link(4, 4).link(5, 2).link(6, 6).groundsJoined();
        // Pin 6 is open simply by having no link, while the record still says 6 pins.
        set.records[2] = RecordBuilder().pins(6).link(1, 1).link(2, 2).link(3, 3).link(4, 4).link(5, 5).groundsJoined();
        // No pins at all is what the program reports as an empty test.
        set.records[3] = RecordBuilder().pins(0);
        // 255 pins is far above the 40 that part add takes, and the program calls such a record
        // damaged.
        set.records[4] = RecordBuilder().pins(255);
        lot = writeResultFileIn(dir, QStringLiteral("lot.tsi"), set);
    }

    // zepa-cli with `args` and the archive named.
    CliRun cli(const QStringList& args) const
    {
        // The archive option goes last, so args can begin with the command. Each call names the
        // same database, which is how a part added by one run is there for the next.
        return runZepaCli(args + QStringList{QStringLiteral("--archive"), location});
    }
    CliRun part(const QStringList& args) const { return cli(QStringList{QStringLiteral("part")} + args); }
    // The file `name` holding `bytes`, in the scratch folder.
    QString file(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    // Gives the FILE:N form, for example the path of lot.tsi followed by ":2". The number isn't
    // checked here, so a test can ask for one that the file does not hold.
    QString test(int number) const { return lot + QStringLiteral(":%1").arg(number); }

    QString lot;
};

// A fixed approval time makes the approved_at column predictable. The list prints it as local
// time, so the expected text holds only in the time zone named at the top.
const QStringList kAt = {QStringLiteral("--time"), QStringLiteral("1797239382")};

TEST_P(CliPart, PartsAreAddedListedShownAndApproved)
{
    // The heading, the CRLF line ends and the # line must all be passed over, leaving three links.
    // The part gets 2 pins from A02 and B02; the ground link counts as a link but not as a pin.
    const QString drawing = file(QStringLiteral("x1.csv"),
                                 "from,to\r\nA01,B01\r\nA02,B02\r\n# joined grounds\r\n"
                                 "AGD,BGD\r\n");
    // --straight-gd 6 gives six pin links and the ground link, so 7 links, whereas --straight 3
    // further down gives just 3.
    CliRun run = part(QStringList{QStringLiteral("add"), QStringLiteral("W-100"), QStringLiteral("--revision"),
                                  QStringLiteral("A"), QStringLiteral("--straight-gd"), QStringLiteral("6"),
                                  QStringLiteral("--description"), QStringLiteral("Harness X1-X2"),
                                  QStringLiteral("--customer"), QStringLiteral("Acme")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "added W-100@A (draft, 6 pins, 7 links)\n");
    EXPECT_EQ(run.err, "");
    // Pins and links both come from test 1, so the counts equal those of revision A although the
    // wiring has another source.
    run = part({QStringLiteral("add"), QStringLiteral("W-100"), QStringLiteral("--revision"), QStringLiteral("B"),
                QStringLiteral("--from-test"), test(1)});
    EXPECT_EQ(run.out, "added W-100@B (draft, 6 pins, 7 links)\n") << run.err;
    run = part({QStringLiteral("add"), QStringLiteral("W-200"), QStringLiteral("--revision"), QStringLiteral("1"),
                QStringLiteral("--wire-list"), drawing});
    EXPECT_EQ(run.out, "added W-200@1 (draft, 2 pins, 3 links)\n") << run.err;
    run = part({QStringLiteral("add"), QStringLiteral("W-300"), QStringLiteral("--revision"), QStringLiteral("1"),
                QStringLiteral("--straight"), QStringLiteral("3")});
    EXPECT_EQ(run.out, "added W-300@1 (draft, 3 pins, 3 links)\n") << run.err;

    run = part(QStringList{QStringLiteral("approve"), QStringLiteral("W-100@A"), QStringLiteral("--by"),
                           QStringLiteral("olga")}
               + kAt);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "approved W-100@A\n");

    run = part({QStringLiteral("list")});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string six = "A01-B01 A02-B02 A03-B03 A04-B04 A05-B05 A06-B06 AGD-BGD";
    // Rows stand by number and then revision. Only W-100@A has its last three columns filled; the
    // other rows end in three bare tabs.
    EXPECT_EQ(run.out, std::string(kListHeader) + "W-100\tA\tapproved\t6\t" + six
                           + "\tolga\t2026-12-14T10:09:42\tHarness X1-X2\n"
                             "W-100\tB\tdraft\t6\t"
                           + six
                           + "\t\t\t\n"
                             "W-200\t1\tdraft\t2\tA01-B01 A02-B02 AGD-BGD\t\t\t\n"
                             "W-300\t1\tdraft\t3\tA01-B01 A02-B02 A03-B03\t\t\t\n");

    // show prints the links that list joins with blanks, one to a line and without a heading.
    run = part({QStringLiteral("show"), QStringLiteral("W-200@1")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "A01-B01\nA02-B02\nAGD-BGD\n");
}

TEST_P(CliPart, ASampleIsVerifiedAgainstTheDrawing)
{
    const QString drawing = file(QStringLiteral("x1.csv"),
                                 "A01,B01\nA02,B02\nA03,B03\nA04,B04\nA05,B05\nA06,B06\n"
                                 "AGD,BGD\n");
    // The part is never approved in this test: verify works on a draft, unlike check --part.
    // ASSERT ends the test here because every later step needs the part.
    ASSERT_EQ(part({QStringLiteral("add"), QStringLiteral("W-1"), QStringLiteral("--revision"), QStringLiteral("A"),
                    QStringLiteral("--wire-list"), drawing})
                  .status,
              0);
    // A sample that agrees gives status 0 and no output at all.
    CliRun run = part({QStringLiteral("verify"), QStringLiteral("W-1@A"), QStringLiteral("--sample"), test(1)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Differences give status 1 and come in the order of the links, not grouped by kind. At A02
    // the missing B02 precedes the extra B05; at A05 the extra B02 precedes the missing B05.
    run = part({QStringLiteral("verify"), QStringLiteral("W-1@A"), QStringLiteral("--sample"), test(2)});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "missing A02-B02\nextra A02-B05\nextra A05-B02\nmissing A05-B05\n");
    run = part({QStringLiteral("verify"), QStringLiteral("W-1@A"), QStringLiteral("--sample"), test(3)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "missing A06-B06\n");
}

// check --part prints, line for line and with the same exit status, what
// check --reference prints with the same links.
TEST_P(CliPart, CheckByAPartGivesWhatCheckByTheSameReferenceGives)
{
    // The part number is appended after --revision A, so these calls also show that it may follow
    // an option.
    const QStringList add = {QStringLiteral("add"), QStringLiteral("--revision"), QStringLiteral("A")};
    ASSERT_EQ(part(add + QStringList{QStringLiteral("GOLD"), QStringLiteral("--from-test"), test(1)}).status, 0);
    ASSERT_EQ(part(add + QStringList{QStringLiteral("STRAIGHT"), QStringLiteral("--straight-gd"), QStringLiteral("6")})
                  .status,
              0);
    ASSERT_EQ(part(add + QStringList{QStringLiteral("SAMPLE2"), QStringLiteral("--from-test"), test(2)}).status, 0);
    // check refuses a draft, so all three must be approved first. Neither --by nor --time is
    // given; approval works without them.
    for (const char* name : {"GOLD@A", "STRAIGHT@A", "SAMPLE2@A"})
        ASSERT_EQ(part({QStringLiteral("approve"), QString::fromLatin1(name)}).status, 0);
    struct Case {
        const char* part;
        QString reference;
    };
    // The pairs hold the same links by different routes: a part with and without its revision, a
    // reference as FILE:N, as a bare test number and as a keyword.
    const Case cases[] = {{"GOLD", test(1)},
                          {"GOLD@A", QStringLiteral("1")},
                          {"STRAIGHT", QStringLiteral("straight-gd")},
                          {"SAMPLE2@A", test(2)}};
    for (const Case& c : cases) {
        const CliRun byPart =
            cli({QStringLiteral("check"), lot, QStringLiteral("--part"), QString::fromLatin1(c.part)});
        // Run without --archive, since a reference taken from a test or a keyword needs no
        // database.
        const CliRun byReference =
            runZepaCli({QStringLiteral("check"), lot, QStringLiteral("--reference"), c.reference});
        EXPECT_EQ(byPart.status, byReference.status) << c.part;
        EXPECT_EQ(byPart.out, byReference.out) << c.part;
        EXPECT_EQ(byPart.err, "") << c.part;
        // Two empty outputs would be equal too. Asking for a FAIL proves that the lot was really
        // judged, as it holds tests that match none of these references.
        EXPECT_NE(byPart.out.find("FAIL"), std::string::npos) << c.part;
    }
}

TEST_P(CliPart, WithoutARevisionTheOneApprovedLastJudges)
{
    const QStringList add = {QStringLiteral("add"), QStringLiteral("W-1"), QStringLiteral("--revision")};
    // Each revision gets different wiring, so the verdict shows which one judged: A is crossed, B
    // is good, C has pin 6 open.
    ASSERT_EQ(part(add + QStringList{QStringLiteral("A"), QStringLiteral("--from-test"), test(2)}).status, 0);
    ASSERT_EQ(part(add + QStringList{QStringLiteral("B"), QStringLiteral("--from-test"), test(1)}).status, 0);
    ASSERT_EQ(part(add + QStringList{QStringLiteral("C"), QStringLiteral("--from-test"), test(3)}).status, 0);
    // Times are given outright, 18 seconds apart, so that the order of approval does not hang on
    // the clock or on how fast the runs follow each other.
    const auto approve = [&](const char* key, const char* time) {
        return part({QStringLiteral("approve"), QString::fromLatin1(key), QStringLiteral("--time"),
                     QString::fromLatin1(time)})
            .status;
    };
    ASSERT_EQ(approve("W-1@A", "1797239382"), 0);
    ASSERT_EQ(approve("W-1@B", "1797239400"), 0);
    // C stays a draft: it does not judge.
    const CliRun run = cli({QStringLiteral("check"), lot, QStringLiteral("--part"), QStringLiteral("W-1")});
    EXPECT_EQ(run.out, cli({QStringLiteral("check"), lot, QStringLiteral("--part"), QStringLiteral("W-1@B")}).out);
    // Test 1 passes only against B, which was made from it. A would expect 2 to 5 and 5 to 2, and
    // C has no link at pin 6.
    EXPECT_EQ(run.out.substr(0, 8), "001 PASS");
}

// Status 2 stands mostly for a command line that is wrong in itself, status 1 for input or parts
// that cannot be used. An empty sample for verify gives 2, whereas an empty golden test for add
// gives 1.
struct BadCase {
    const char* name;
    QStringList args;
    int status;
    const char* words;   // in the message on stderr
};

// Every refusal: the message says why, nothing is on stdout, and the archive's
// parts are as they were.
TEST_P(CliPart, EveryBadInputIsRefusedWithItsReasonAndChangesNothing)
{
    const QStringList add = {QStringLiteral("part"), QStringLiteral("add"), QStringLiteral("W-9"),
                             QStringLiteral("--revision"), QStringLiteral("A")};
    // The cases need W-9 in both states: A approved and B still a draft.
    ASSERT_EQ(cli(add + QStringList{QStringLiteral("--straight"), QStringLiteral("4")}).status, 0);
    ASSERT_EQ(cli({QStringLiteral("part"), QStringLiteral("add"), QStringLiteral("W-9"), QStringLiteral("--revision"),
                   QStringLiteral("B"), QStringLiteral("--straight"), QStringLiteral("4")})
                  .status,
              0);
    ASSERT_EQ(cli({QStringLiteral("part"), QStringLiteral("approve"), QStringLiteral("W-9@A")}).status, 0);
    // W-10 is never stored, so a refusal of these arguments comes from the fault under test and
    // not from a revision that exists already.
    const QStringList addNew = {QStringLiteral("part"), QStringLiteral("add"), QStringLiteral("W-10"),
                                QStringLiteral("--revision"), QStringLiteral("A")};
    // The files are written while the table below is built, before any case runs. Each needs a
    // name of its own, or a later one would overwrite an earlier one.
    const auto wireList = [&](const char* name, const QByteArray& bytes) {
        return addNew + QStringList{QStringLiteral("--wire-list"), file(QString::fromLatin1(name), bytes)};
    };
    // Most cases carry a single fault in otherwise good arguments, and words is just a piece of
    // the message. The binary file states its length, 8 bytes of text and 3 more, because a plain
    // string would end at the zero byte.
    const BadCase cases[] = {
        // The drawing's wire list, line by line.
        {"unknown pin", wireList("unknown.csv", "A01,B01\nA02,C02\n"), 1, "unknown.csv: line 2: \"C02\" is not a pin"},
        {"pin above the part's", wireList("above.csv", "A01,B01\nA05,B05\n") + QStringList{"--pins", "4"}, 1,
         "line 2: A05 is beyond the part's 4 pins"},
        {"a link twice", wireList("twice.csv", "A01,B01\r\nA01,B01\r\n"), 1,
         "line 2: A01-B01 is given twice (first on line 1)"},
        {"a pin to its own end", wireList("own.csv", "A01,A02\n"), 1, "line 1: \"A01,A02\" links two pins of one end"},
        {"an empty file", wireList("empty.csv", ""), 1, "holds no link"},
        {"binary bytes", wireList("binary.csv", QByteArray("A01,B01\n\x00\x01\xff", 11)), 1, "binary"},
        {"no such wire list", addNew + QStringList{"--wire-list", dir.filePath(QStringLiteral("absent.csv"))}, 1,
         "absent.csv"},
        // Names.
        {"number with a blank", {"part", "add", "W 10", "--revision", "A", "--straight", "2"}, 2, "blank"},
        {"number with a quote", {"part", "add", "W\"10", "--revision", "A", "--straight", "2"}, 2, "quotation"},
        {"revision with a line break",
         {"part", "add", "W-10", "--revision", "A\nB", "--straight", "2"},
         2,
         "control character"},
        {"empty revision", {"part", "add", "W-10", "--revision", "", "--straight", "2"}, 2, "revision is empty"},
        {"description of two lines", addNew + QStringList{"--straight", "2", "--description", "a\nb"}, 2,
         "control character"},
        // The wiring's source.
        {"no source", addNew, 2, "usage"},
        {"two sources", addNew + QStringList{"--straight", "2", "--straight-gd", "2"}, 2, "usage"},
        {"no revision", {"part", "add", "W-10", "--straight", "2"}, 2, "usage"},
        {"41 pins", addNew + QStringList{"--straight", "41"}, 2, "1 to 40"},
        {"an empty golden test", addNew + QStringList{"--from-test", test(4)}, 1, "test 004 is empty"},
        {"a damaged golden test", addNew + QStringList{"--from-test", test(5)}, 1, "test 005 is damaged"},
        {"a golden test out of range", addNew + QStringList{"--from-test", test(9)}, 1, "out of range"},
        {"a golden test without its number", addNew + QStringList{"--from-test", lot}, 2, "FILE:N"},
        // An approved revision is never changed, and an added one not either.
        {"the approved revision again", add + QStringList{"--straight", "6"}, 1, "Part W-9@A is in the archive"},
        {"the draft revision again",
         {"part", "add", "W-9", "--revision", "B", "--straight", "2"},
         1,
         "Part W-9@B is in the archive"},
        {"approved twice", {"part", "approve", "W-9@A"}, 1, "approved already"},
        {"approve an unknown part", {"part", "approve", "W-77@A"}, 1, "There is no part W-77@A"},
        {"approve without a revision", {"part", "approve", "W-9"}, 2, "NUMBER@REV"},
        {"approved by two lines", {"part", "approve", "W-9@B", "--by", "a\nb"}, 2, "control character"},
        // Judging.
        {"check with a draft", {"check", lot, "--part", "W-9@B"}, 1, "is a draft"},
        {"check with an unknown part", {"check", lot, "--part", "W-77"}, 1, "There is no part W-77"},
        {"check with an unknown revision", {"check", lot, "--part", "W-9@Z"}, 1, "There is no part W-9@Z"},
        {"check by part and reference", {"check", lot, "--part", "W-9", "--reference", "1"}, 2, "usage"},
        {"verify an unknown part", {"part", "verify", "W-77@A", "--sample", test(1)}, 1, "There is no part W-77@A"},
        {"verify an empty sample", {"part", "verify", "W-9@A", "--sample", test(4)}, 2, "is empty"},
        {"show without a revision", {"part", "show", "W-9"}, 2, "NUMBER@REV"},
        {"show an unknown part", {"part", "show", "W-9@Q"}, 1, "There is no part W-9@Q"},
        {"unknown verb", {"part", "remove", "W-9@A"}, 2, "usage"},
    };
    // Taken after the setup, so it holds both W-9 revisions with their states and links.
    const std::string before = part({QStringLiteral("list")}).out;
    for (const BadCase& c : cases) {
        // The checks below are EXPECTs, so one wrong refusal does not hide the cases after it; the
        // name tells which one it was.
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << c.name << ": " << run.err;
    }
    // Compared once after all cases: a stored W-10, a rewired W-9 or an approved B would each
    // alter the list.
    EXPECT_EQ(part({QStringLiteral("list")}).out, before);
}

// A part number given as bytes that are not UTF-8 is refused as such, not
// stored as something it was not.
TEST_P(CliPart, ANumberThatIsNotUtf8IsRefused)
{
    // The argument must be raw bytes, as a QString could not carry the invalid one through. The
    // literal is split because \x takes every hex digit that follows, and the b and e of "bel" are
    // hex digits. As cli() is bypassed, the archive is named by hand.
    const CliRun run = runZepaCliBytes({"part", "add",
                                        "K\xe4"
                                        "bel",
                                        "--revision", "A", "--straight", "2", "--archive", location.toStdString()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("not valid UTF-8"), std::string::npos) << run.err;
    // The archive starts without parts, so the bare heading proves that nothing was stored, not
    // even under an altered number.
    EXPECT_EQ(part({QStringLiteral("list")}).out, kListHeader);
}

// Without this line the TEST_P bodies would have no parameter to run with. engineName supplies the
// suffix that tells the two runs of a test apart.
INSTANTIATE_TEST_SUITE_P(Engines, CliPart, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

}   // namespace
