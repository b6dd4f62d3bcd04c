// zepa-cli show and export, run as the real program. Runs in Central European
// time; --time 1797239382 is 2026-12-14 10:09:42 there.

#include "row_name.h"
#include "cli_run.h"
#include "temp_folder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using zepa::test::readBytes;
using zepa::test::testData;
using zepa::test::writeBytes;

CliRun zepaCli(const QStringList& args)
{
    return runZepaCli(args);
}

QString q(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }
std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
const QString kWorkedExample = QStringLiteral(ZEPA_TEST_DATA_DIR "/files/worked_example.tsi");

TEST(ZepaCliShow, PrintsTheListRowsTabSeparated)
{
    const CliRun run = zepaCli({"show", kWorkedExample});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "001\t(Empty)\t\t\t\t\t\t\n"
                       "002\t(08pin)\t  A01-B01  A02-B02  A03-B03  A04-B04  A05-B05  A06-B06  A07-B07\t"
                       "  A08-B08  AGD-BGD\t\t\t\t\n");
    EXPECT_EQ(run.err, "");
}

TEST(ZepaCliShow, AnEmptySetPrintsNothing)
{
    zepa::test::TempFolder folder;
    writeBytes(folder / "empty.tsi", std::string("QuorinZEPA-k\x01\x00\x00\x00\x00", 17));
    const CliRun run = zepaCli({"show", q(folder / "empty.tsi")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

struct Export {
    const char8_t* output;    // as given on the command line, in the temporary folder
    const char8_t* written;
    const char* reference;
};

void PrintTo(const Export& e, std::ostream* out) { *out << '"' << zepa::test::asText(e.output) << '"'; }

class ZepaCliExport : public testing::TestWithParam<Export> {};

TEST_P(ZepaCliExport, WritesWhatSaveWritesAndPrintsThePath)
{
    zepa::test::TempFolder folder;
    const CliRun run = zepaCli({"export", kWorkedExample, q(folder / GetParam().output), "--time", "1797239382"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, utf8(folder / GetParam().written) + "\n");
    EXPECT_EQ(readBytes(folder / GetParam().written), testData(GetParam().reference));
}

INSTANTIATE_TEST_SUITE_P(Names, ZepaCliExport, testing::Values(
    Export{u8"out.csv", u8"out.csv", "worked_example.csv"},
    Export{u8"out.txt", u8"out.txt", "worked_example.txt"},
    Export{u8"out.tsi", u8"out.tsi", "worked_example.tsi"},
    Export{u8"out", u8"out.tsi", "worked_example.tsi"},
    Export{u8"out.CSV", u8"out.CSV.tsi", "worked_example.tsi"},
    Export{u8"Kabel-ü-Ω", u8"Kabel-ü-Ω.tsi", "worked_example.tsi"},
    Export{u8"Kabel-ü-Ω.csv", u8"Kabel-ü-Ω.csv", "worked_example.csv"}),
    [](const testing::TestParamInfo<Export>& info) { return zepa::test::rowName(info.param.output); });

TEST(ZepaCliExportTime, TheOptionMayComeFirstAndTheClockIsTheDefault)
{
    zepa::test::TempFolder folder;
    CliRun run = zepaCli({"export", "--time", "1797278700", kWorkedExample, q(folder / "evening.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readBytes(folder / "evening.csv").find("Time: ,2026-12-14 21:05:00 \r\n"), std::string::npos);

    run = zepaCli({"export", kWorkedExample, q(folder / "now.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "now.csv").size(), 241u);
}

struct Failure {
    const char* name;
    QStringList args;       // "@" is replaced by the temporary folder
    int status;
    std::string err;        // exact for failures; the start for usage
};

void PrintTo(const Failure& f, std::ostream* out) { *out << f.name; }

class ZepaCliFailures : public testing::TestWithParam<Failure> {};

TEST_P(ZepaCliFailures, ExitWithTheMessageOrTheUsage)
{
    zepa::test::TempFolder folder;
    writeBytes(folder / "bad.tsi", "QuorinZEPA-k\x05");
    writeBytes(folder / "notes", "keep");
    QStringList args = GetParam().args;
    args.replaceInStrings(QStringLiteral("@"), q(folder.path()));

    const CliRun run = zepaCli(args);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.out, "");
    std::string err = GetParam().err;
    for (std::size_t at = err.find('@'); at != std::string::npos; at = err.find('@'))
        err.replace(at, 1, folder.path().string());
    if (GetParam().status == 1)
        EXPECT_EQ(run.err, err);
    else
        EXPECT_EQ(run.err.rfind(GetParam().err, 0), 0u) << run.err;
    EXPECT_EQ(readBytes(folder / "notes"), "keep");
}

INSTANTIATE_TEST_SUITE_P(Runs, ZepaCliFailures, testing::Values(
    Failure{"ShowMissingFile", {"show", "@/missing.tsi"}, 1, "Open file failed!\n@/missing.tsi does not exist.\n"},
    Failure{"ShowMalformedFile", {"show", "@/bad.tsi"}, 1, "File format error!\n"},
    Failure{"ExportMissingFile", {"export", "@/missing.tsi", "@/out.csv"}, 1,
            "Open file failed!\n@/missing.tsi does not exist.\n"},
    Failure{"ExportIntoMissingFolder", {"export", kWorkedExample, "@/missing/out.csv"}, 1, "Save file failed!\n"},
    Failure{"ExportBelowARegularFile", {"export", kWorkedExample, "@/notes/out.tsi"}, 1, "Save file failed!\n"},
    Failure{"NoCommand", {}, 2, "usage: "},
    Failure{"UnknownCommand", {"convert", "@/a.tsi"}, 2, "usage: "},
    Failure{"ShowWithoutFile", {"show"}, 2, "usage: "},
    Failure{"ShowTwoFiles", {"show", "@/a.tsi", "@/b.tsi"}, 2, "usage: "},
    Failure{"ExportWithoutOutput", {"export", kWorkedExample}, 2, "usage: "},
    Failure{"ExportTimeWithoutValue", {"export", kWorkedExample, "@/out.csv", "--time"}, 2, "usage: "},
    Failure{"ExportTimeNotANumber", {"export", kWorkedExample, "@/out.csv", "--time", "noon"}, 2, "usage: "},
    Failure{"ExportUnknownOption", {"export", kWorkedExample, "@/out.csv", "--force"}, 2, "usage: "}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
