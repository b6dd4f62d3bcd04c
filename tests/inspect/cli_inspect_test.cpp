// zepa-cli check and draw, run as the real program on a lot made here: a
// straight cable, an open, a short, a miswire, an empty slot, a damaged record,
// a cable with more pins, and one with its ground lines joined.

#include "inspect/wiring_painter.h"

#include "pdf_tools.h"
#include "record_builder.h"
#include "svg_shapes.h"
#include "temp_folder.h"

#include "cli_run.h"
#include "files/result_file.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zepa {
namespace {

using test::RecordBuilder;
using test::TempFolder;

CliRun zepaCli(const QStringList& args)
{
    return runZepaCli(args);
}

QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Builds the bytes of a result file whose test numbers follow the order of the list: the first
// record is test 001. The list must fit in the set's record array, as nothing here checks the
// count.
std::string fileOf(std::initializer_list<ResultRecord> records)
{
    // Value-initialised, so count starts at zero and unused slots hold no leftover values.
    ResultSet set{};
    for (const ResultRecord& record : records)
        set.records[set.count++] = record;
    return writeResultFile(set);
}

// Writes lot.tsi (eight tests), good.tsi (three, none failing), none.tsi (no
// tests), bad.tsi (not a result file) and a regular file "notes".
class ZepaCliInspect : public testing::Test {
protected:
    // GoogleTest makes a new fixture for each test and each table row, so every run gets its own
    // folder and files, and none sees another's output.
    void SetUp() override
    {
        // The order is fixed by the tables below, which refer to these records by number. The
        // short in 003 is the straight cable plus both cross links, hence its two extras, A01-B02
        // and A02-B01. In 006 the pin count of 255 is what makes the record damaged.
        test::writeBytes(folder_ / "lot.tsi",
                         fileOf({
                             RecordBuilder().pins(4).straight(),                         // 001 straight
                             RecordBuilder().pins(4).link(1, 1).link(2, 2).link(4, 4),   // 002 pin 3 open
                             RecordBuilder().pins(4).straight().link(1, 2).link(2, 1),   // 003 pins 1 and 2 shorted
                             RecordBuilder().pins(4).link(1, 1).link(2, 3).link(3, 3).link(4, 4),   // 004 pin 2 to B03
                             RecordBuilder().pins(0),                                               // 005 empty
                             RecordBuilder().pins(255).straight(),                                  // 006 damaged
                             RecordBuilder().pins(6).straight(),                                    // 007 six pins
                             RecordBuilder().pins(4).straight().groundsJoined(),                    // 008 with ground
                         }));
        // Test 2 is empty and test 3 has six pins, so this file also supplies the empty and the
        // six-pin reference for checks of lot.tsi.
        test::writeBytes(folder_ / "good.tsi", fileOf({RecordBuilder().pins(4).straight(), RecordBuilder().pins(0),
                                                       RecordBuilder().pins(6).straight()}));
        // A well-formed file with a count of zero, unlike bad.tsi, which must be refused as
        // malformed.
        test::writeBytes(folder_ / "none.tsi", fileOf({}));
        test::writeBytes(folder_ / "bad.tsi", "QuorinZEPA-k\x05");
        // Serves as a path's parent folder in the write failure test, which then checks that its
        // content is still there.
        test::writeBytes(folder_ / "notes", "keep");
    }

    // Arguments with "@" standing for the temporary folder.
    CliRun run(QStringList args)
    {
        // Replaces "@" anywhere in an argument, so "@/good.tsi:3" becomes the folder's path
        // followed by "/good.tsi:3". An argument that needs a literal "@" can't go through this
        // method.
        args.replaceInStrings(QStringLiteral("@"), q(folder_.path()));
        return zepaCli(args);
    }
    std::string path(const char* name) const { return (folder_ / name).string(); }

    TempFolder folder_;
};

// One run of the program with its exact standard output. The name becomes part of the test's name,
// so it may hold only letters, digits and underscores.
struct Check {
    const char* name;
    QStringList args;
    int status;
    std::string out;
};

void PrintTo(const Check& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class ZepaCliCheck : public ZepaCliInspect, public testing::WithParamInterface<Check> {};

TEST_P(ZepaCliCheck, OneLinePerTestAndTheExitStatus)
{
    const CliRun result = run(GetParam().args);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, "");
}

// Shared by two rows of the table: test 001 is a straight four-pin cable without ground, so using
// it as the reference gives tests 002 to 006 the same lines as the built-in straight one.
const std::string kLotOpenShortMiswire =
    "002 FAIL missing A03-B03\n"
    "003 FAIL extra A01-B02 A02-B01\n"
    "004 FAIL missing A02-B02 extra A02-B03\n"
    "005 EMPTY\n"
    "006 ERROR\n";

// The straight reference adapts to each test's pin count, so the six-pin test 007 passes by
// default. Against test 1 it fails with "pins 06, reference 04" and no links are listed. Within a
// line, missing links come before extra ones and ground after the numbered pins. An empty slot
// doesn't fail a run: good.tsi has one and exits with 0, as does a file with no tests, which
// prints nothing. Options may stand before or after the file name.
INSTANTIATE_TEST_SUITE_P(
    Runs, ZepaCliCheck,
    testing::Values(
        Check{"StraightByDefault",
              {"check", "@/lot.tsi"},
              1,
              "001 PASS\n" + kLotOpenShortMiswire + "007 PASS\n008 FAIL extra AGD-BGD\n"},
        Check{"StraightWithGround",
              {"check", "--reference", "straight-gd", "@/lot.tsi"},
              1,
              "001 FAIL missing AGD-BGD\n"
              "002 FAIL missing A03-B03 AGD-BGD\n"
              "003 FAIL missing AGD-BGD extra A01-B02 A02-B01\n"
              "004 FAIL missing A02-B02 AGD-BGD extra A02-B03\n"
              "005 EMPTY\n006 ERROR\n007 FAIL missing AGD-BGD\n008 PASS\n"},
        Check{"FirstTestOfTheLot",
              {"check", "@/lot.tsi", "--reference", "1"},
              1,
              "001 PASS\n" + kLotOpenShortMiswire + "007 FAIL pins 06, reference 04\n008 FAIL extra AGD-BGD\n"},
        Check{"TestOfAnotherFile",
              {"check", "@/lot.tsi", "--reference", "@/good.tsi:3"},
              1,
              "001 FAIL pins 04, reference 06\n002 FAIL pins 04, reference 06\n003 FAIL pins 04, reference 06\n"
              "004 FAIL pins 04, reference 06\n005 EMPTY\n006 ERROR\n007 PASS\n008 FAIL pins 04, reference 06\n"},
        Check{"AllPass", {"check", "@/good.tsi"}, 0, "001 PASS\n002 EMPTY\n003 PASS\n"},
        Check{"NoTests", {"check", "@/none.tsi"}, 0, ""}),
    [](const testing::TestParamInfo<Check>& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    QStringList args;
    std::string err;   // exact, "@" standing for the folder; "usage:" for the start of the usage
};

void PrintTo(const Refusal& r, std::ostream* out)
{
    *out << r.name;
}

class ZepaCliRefusals : public ZepaCliInspect, public testing::WithParamInterface<Refusal> {};

// Exit status 2, the reason on stderr, nothing on stdout and no file written.
TEST_P(ZepaCliRefusals, ExitTwoWithTheReasonAndNothingElse)
{
    // Status 2 means the request was refused; a check that finds faults and a picture that can't
    // be written both end with 1.
    const CliRun result = run(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    std::string err = GetParam().err;
    // Some messages name the file twice, as the one for a missing reference file does, so every
    // "@" is replaced.
    for (std::size_t at = err.find('@'); at != std::string::npos; at = err.find('@'))
        err.replace(at, 1, folder_.path().string());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The rest of the usage text is left to the help test below.
    if (err == "usage:")
        EXPECT_EQ(result.err.rfind("usage: ", 0), 0u) << result.err;
    else
        EXPECT_EQ(result.err, err);
    // These are the two output names the draw rows use, so a refused drawing must leave neither
    // behind.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.svg"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.bmp"));
}

// Reference 9 is a possible test number, so it is refused with the count the file holds, while 101
// is outside 1 to 100 for any file. Errors about a reference in another file begin with
// "reference" and that file's path, which tells them apart from errors about the file being
// checked.
INSTANTIATE_TEST_SUITE_P(
    Check, ZepaCliRefusals,
    testing::Values(
        Refusal{"NoFile", {"check"}, "usage:"}, Refusal{"TwoFiles", {"check", "@/lot.tsi", "@/good.tsi"}, "usage:"},
        Refusal{"ReferenceWithoutValue", {"check", "@/lot.tsi", "--reference"}, "usage:"},
        Refusal{"TimeIsNotAnOption", {"check", "@/lot.tsi", "--time", "5"}, "usage:"},
        Refusal{"MissingFile", {"check", "@/missing.tsi"}, "Open file failed!\n@/missing.tsi does not exist.\n"},
        Refusal{"MalformedFile", {"check", "@/bad.tsi"}, "File format error!\n"},
        Refusal{"UnknownReference",
                {"check", "@/lot.tsi", "--reference", "golden"},
                "unknown reference \"golden\": use straight, straight-gd, N or PATH:N\n"},
        Refusal{"ReferenceEmpty", {"check", "@/lot.tsi", "--reference", "5"}, "reference test 005 is empty\n"},
        Refusal{"ReferenceDamaged", {"check", "@/lot.tsi", "--reference", "6"}, "reference test 006 is damaged\n"},
        Refusal{"ReferenceBeyondTheFile",
                {"check", "@/lot.tsi", "--reference", "9"},
                "reference test 009 is out of range (the file holds 8 tests)\n"},
        Refusal{"ReferenceBeyondAnyFile",
                {"check", "@/lot.tsi", "--reference", "101"},
                "reference test 101 is out of range (1 to 100)\n"},
        Refusal{"ReferenceInAMissingFile",
                {"check", "@/lot.tsi", "--reference", "@/missing.tsi:1"},
                "reference @/missing.tsi: Open file failed!\n@/missing.tsi does not exist.\n"},
        Refusal{"ReferenceInAMalformedFile",
                {"check", "@/lot.tsi", "--reference", "@/bad.tsi:1"},
                "reference @/bad.tsi: File format error!\n"},
        Refusal{"ReferenceEmptyInAnotherFile",
                {"check", "@/lot.tsi", "--reference", "@/good.tsi:2"},
                "reference @/good.tsi test 002 is empty\n"},
        Refusal{"ReferenceBeyondAnotherFile",
                {"check", "@/lot.tsi", "--reference", "@/good.tsi:4"},
                "reference @/good.tsi test 004 is out of range (the file holds 3 tests)\n"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A second set of rows for the same suite. The prefix Draw keeps names such as MissingFile and
// ReferenceDamaged distinct from those under Check. Test 0 and "1a" are not test numbers at all
// and give the usage, while 9 is a number the file doesn't reach and gets its own message.
INSTANTIATE_TEST_SUITE_P(
    Draw, ZepaCliRefusals,
    testing::Values(Refusal{"NoTest", {"draw", "@/lot.tsi", "@/out.svg"}, "usage:"},
                    Refusal{"NoOutput", {"draw", "@/lot.tsi", "--test", "1"}, "usage:"},
                    Refusal{"TestZero", {"draw", "@/lot.tsi", "--test", "0", "@/out.svg"}, "usage:"},
                    Refusal{"TestNotANumber", {"draw", "@/lot.tsi", "--test", "1a", "@/out.svg"}, "usage:"},
                    Refusal{"UnknownFormat",
                            {"draw", "@/lot.tsi", "--test", "1", "@/out.bmp"},
                            "Cannot save a picture as @/out.bmp: use a name ending in .png, .svg or .pdf\n"},
                    Refusal{"MissingFile",
                            {"draw", "@/missing.tsi", "--test", "1", "@/out.svg"},
                            "Open file failed!\n@/missing.tsi does not exist.\n"},
                    Refusal{"TestBeyondTheFile",
                            {"draw", "@/lot.tsi", "--test", "9", "@/out.svg"},
                            "test 9 is out of range (the file holds 8 tests)\n"},
                    Refusal{"ReferenceDamaged",
                            {"draw", "@/lot.tsi", "--test", "1", "--reference", "6", "@/out.svg"},
                            "reference test 006 is damaged\n"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The names of the links drawn, with the dash pattern of each.
std::map<QString, std::set<QString>> linksByDashes(const test::SvgShapes& shapes)
{
    // Names are kept in a set, so a link drawn in several pieces with the same dashes counts once.
    std::map<QString, std::set<QString>> links;
    for (const test::SvgLink& link : test::drawnLinks(shapes))
        links[link.line->dashes].insert(link.name);
    return links;
}

TEST_F(ZepaCliInspect, DrawMarksAMiswireAgainstItsReference)
{
    // Test 004 has A02 on B03 instead of B02, which gives one missing link, one extra link and
    // three that match.
    const CliRun result = run({"draw", "@/lot.tsi", "--test", "4", "--reference", "straight", "@/miswire.svg"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const test::SvgShapes shapes = test::readSvgShapes(QString::fromStdString(path("miswire.svg")));
    ASSERT_TRUE(shapes.read);
    // The expected widths come from the painter's own pens, so changing a width there needs no
    // change here. The missing, extra and matching widths must stay different from one another for
    // this sorting to work.
    const QPen missing = wiringLinkPen(LinkMark::Missing);
    const QPen extra = wiringLinkPen(LinkMark::Extra);
    std::map<QString, std::set<QString>> byWidth;
    for (const test::SvgLink& link : test::drawnLinks(shapes)) {
        const double width = link.line->width;
        // The width read back from the SVG is compared exactly, and a link with any width other
        // than these two is filed under "matches".
        byWidth[width == missing.widthF() ? "missing"
                : width == extra.widthF() ? "extra"
                                          : "matches"]
            .insert(link.name);
    }
    EXPECT_EQ(byWidth["matches"], (std::set<QString>{"A01-B01", "A03-B03", "A04-B04"}));
    EXPECT_EQ(byWidth["missing"], (std::set<QString>{"A02-B02"}));
    EXPECT_EQ(byWidth["extra"], (std::set<QString>{"A02-B03"}));
    // Three dash patterns, one for each mark, so the marks differ by more than line width.
    EXPECT_EQ(linksByDashes(shapes).size(), 3u);
}

TEST_F(ZepaCliInspect, DrawWritesEachFormatByItsName)
{
    // Without a reference: the test's own links, no legend.
    ASSERT_EQ(run({"draw", "@/lot.tsi", "--test", "3", "@/short.svg"}).status, 0);
    const test::SvgShapes svg = test::readSvgShapes(QString::fromStdString(path("short.svg")));
    // The one key is a null string, meaning no dashes: without a reference even the two links of
    // the short, A01-B02 and A02-B01, are drawn solid like the others.
    EXPECT_EQ(linksByDashes(svg),
              (std::map<QString, std::set<QString>>{
                  {QString(), {"A01-B01", "A01-B02", "A02-B01", "A02-B02", "A03-B03", "A04-B04"}}}));

    // The upper-case ending shows that the picture's format is chosen without regard to case. Test
    // 008 differs from test 001 only by its joined grounds, so nothing is missing and the word
    // "missing" has to come from the legend.
    ASSERT_EQ(run({"draw", "@/lot.tsi", "--test", "8", "--reference", "1", "@/ground.PDF"}).status, 0);
    const std::string pdf = test::pdfPageText(path("ground.PDF"), 1);
    for (const char* word : {"A01", "A04", "AGD", "B01", "B04", "BGD", "matches", "missing", "extra"})
        EXPECT_NE(pdf.find(word), std::string::npos) << word << "\n" << pdf;

    ASSERT_EQ(run({"draw", "@/lot.tsi", "--test", "7", "@/six.png"}).status, 0);
    // Naming the format makes the load fail if the file holds some other kind of image under a
    // .png name.
    const QImage png(QString::fromStdString(path("six.png")), "PNG");
    // The expected size is worked out from the layout and the title together, so the title here
    // must be the very text that draw puts on the picture.
    EXPECT_EQ(QSizeF(png.size()),
              wiringPictureSize(layoutDiagram(wiringMapOf(RecordBuilder().pins(6).straight())),
                                QStringLiteral("Test 007  (06pin)  -  No reference chosen: the links as tested")));
}

TEST_F(ZepaCliInspect, DrawOfAnEmptyTestSaysSo)
{
    // Drawing an empty test succeeds even with a reference given: it has nothing to compare, but
    // still gets a picture.
    const CliRun result = run({"draw", "@/lot.tsi", "--test", "5", "--reference", "1", "@/empty.svg"});
    ASSERT_EQ(result.status, 0) << result.err;
    const test::SvgShapes shapes = test::readSvgShapes(QString::fromStdString(path("empty.svg")));
    // Two texts exactly, the title and the notice, so no pin names or legend are drawn. Asserted
    // because both are indexed next.
    ASSERT_EQ(shapes.texts.size(), 2u);
    EXPECT_EQ(shapes.texts[0].text, QStringLiteral("Test 005  (Empty)  -  No test stored"));
    EXPECT_EQ(shapes.texts[1].text, QLatin1String(kNoWiringText));
}

// The title line names the test, its pins, the reference and the verdict.
TEST_F(ZepaCliInspect, DrawTitlesThePicture)
{
    // Test 002 lacks only A03-B03, hence "1 difference". The straight reference takes its "4
    // lines" from the test's own pin count.
    ASSERT_EQ(run({"draw", "@/lot.tsi", "--test", "2", "--reference", "straight", "@/open.svg"}).status, 0);
    const test::SvgShapes shapes = test::readSvgShapes(QString::fromStdString(path("open.svg")));
    ASSERT_FALSE(shapes.texts.empty());
    EXPECT_EQ(shapes.texts[0].text,
              QStringLiteral("Test 002  (04pin)  -  FAIL: 1 difference from \"Straight-through, 4 lines\""));
}

TEST_F(ZepaCliInspect, DrawReportsAFileItCannotWrite)
{
    // The first path lies in a folder that doesn't exist, the second treats the regular file
    // "notes" as a folder. The endings differ too, so both the SVG and the PNG output are made to
    // fail.
    for (const char* output : {"@/missing/out.svg", "@/notes/out.png"}) {
        const CliRun result = run({"draw", "@/lot.tsi", "--test", "1", output});
        EXPECT_EQ(result.status, 1) << output;
        // The message must show the path as it was passed on the command line, so the same "@"
        // replacement is applied to the expected text.
        EXPECT_EQ(result.err,
                  "Cannot write " + QString::fromLatin1(output).replace("@", q(folder_.path())).toStdString() + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(test::readBytes(folder_ / "notes"), "keep");
}

TEST(ZepaCliHelp, DescribesCheckAndDrawWithTheLotExample)
{
    // Help that was asked for goes to standard output with status 0, while usage after a wrong
    // command goes to standard error.
    const CliRun help = zepaCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // The fragments that end in a line break also check that nothing follows them on their line.
    for (const char* text :
         {"zepa-cli check FILE [--reference REF | --part NUMBER[@REV]]\n",
          "zepa-cli draw FILE --test N [--reference REF] OUTPUT.png|OUTPUT.svg|OUTPUT.pdf\n",
          "NNN FAIL[ missing L ...][ extra L ...]", "PATH:N", "straight-gd", "zepa-cli check lot.tsi --reference 1\n"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;

    // A check without a file is the shortest way to get the usage, which must carry the same check
    // line as the help.
    const CliRun usage = zepaCli({"check"});
    EXPECT_NE(usage.err.find("zepa-cli check FILE [--reference REF | --part NUMBER[@REV]]\n"), std::string::npos)
        << usage.err;
    EXPECT_NE(usage.err.find("zepa-cli draw FILE --test N"), std::string::npos) << usage.err;
}

}   // namespace
}   // namespace zepa
