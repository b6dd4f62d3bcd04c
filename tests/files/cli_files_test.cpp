// zepa-cli show and export (and the targets export and draw refuse), run as
// the real program. Runs in Central European time; --time 1797239382 is
// 2026-12-14 10:09:42 there.

#include "cli_run.h"
#include "row_name.h"
#include "temp_folder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using zepa::test::readBytes;
using zepa::test::testData;
using zepa::test::writeBytes;

CliRun zepaCli(const QStringList& args)
{
    return runZepaCli(args);
}

// Qt takes the arguments as QString, so the path goes over as UTF-16, which keeps names such as
// "Kabel-ü-Ω" whole.
QString q(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}
// The path as bytes to compare with the program's output. u8string() yields char8_t, which does
// not convert to std::string, hence the copy through iterators.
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
    // Every row has seven tabs, so eight fields, and empty ones at the end are still printed. In
    // row 002 the third field takes seven pairs, A01-B01 to A07-B07, and the remaining two go into
    // the fourth.
    EXPECT_EQ(run.out,
              "001\t(Empty)\t\t\t\t\t\t\n"
              "002\t(08pin)\t  A01-B01  A02-B02  A03-B03  A04-B04  A05-B05  A06-B06  A07-B07\t"
              "  A08-B08  AGD-BGD\t\t\t\t\n");
    EXPECT_EQ(run.err, "");
}

TEST(ZepaCliShow, AnEmptySetPrintsNothing)
{
    zepa::test::TempFolder folder;
    // The length is given because the text contains zero bytes: 12 characters, the byte 01 and
    // four zeros make 17. Built from the bare literal, the string would end after 13.
    writeBytes(folder / "empty.tsi", std::string("QuorinZEPA-k\x01\x00\x00\x00\x00", 17));
    const CliRun run = zepaCli({"show", q(folder / "empty.tsi")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

// One output name and what must come of it. The two names differ where the command appends ".tsi":
// "out" becomes "out.tsi", and "out.CSV" becomes "out.CSV.tsi", since the suffix is matched by
// case.
struct Export {
    const char8_t* output;   // as given on the command line, in the temporary folder
    const char8_t* written;
    const char* reference;
};

// GoogleTest finds this by argument-dependent lookup and shows the output name for a failing row.
// The name passes through asText because char8_t text cannot be streamed to a std::ostream.
void PrintTo(const Export& e, std::ostream* out)
{
    *out << '"' << zepa::test::asText(e.output) << '"';
}

class ZepaCliExport : public testing::TestWithParam<Export> {};

TEST_P(ZepaCliExport, WritesWhatSaveWritesAndPrintsThePath)
{
    zepa::test::TempFolder folder;
    // The fixed time makes the exported bytes repeatable, so they can be compared whole with a
    // stored reference.
    const CliRun run = zepaCli({"export", kWorkedExample, q(folder / GetParam().output), "--time", "1797239382"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, utf8(folder / GetParam().written) + "\n");
    EXPECT_EQ(readBytes(folder / GetParam().written), testData(GetParam().reference));
}

INSTANTIATE_TEST_SUITE_P(Names, ZepaCliExport,
                         testing::Values(Export{u8"out.csv", u8"out.csv", "worked_example.csv"},
                                         Export{u8"out.txt", u8"out.txt", "worked_example.txt"},
                                         Export{u8"out.tsi", u8"out.tsi", "worked_example.tsi"},
                                         Export{u8"out", u8"out.tsi", "worked_example.tsi"},
                                         Export{u8"out.CSV", u8"out.CSV.tsi", "worked_example.tsi"},
                                         Export{u8"Kabel-ü-Ω", u8"Kabel-ü-Ω.tsi", "worked_example.tsi"},
                                         Export{u8"Kabel-ü-Ω.csv", u8"Kabel-ü-Ω.csv", "worked_example.csv"}),
                         [](const testing::TestParamInfo<Export>& info) {
                             // GoogleTest accepts only ASCII letters, digits and underscores in a
                             // parameter's name, so the file names with dots, dashes and "ü"
                             // cannot be used as they are.
                             return zepa::test::rowName(info.param.output);
                         });

TEST(ZepaCliExportTime, TheOptionMayComeFirstAndTheClockIsTheDefault)
{
    zepa::test::TempFolder folder;
    // 1797278700 is 39318 seconds, or 10:55:18, after the 10:09:42 used elsewhere, which gives
    // 21:05:00 on the same day. An hour past noon also shows that the 24-hour clock is used.
    CliRun run = zepaCli({"export", "--time", "1797278700", kWorkedExample, q(folder / "evening.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readBytes(folder / "evening.csv").find("Time: ,2026-12-14 21:05:00 \r\n"), std::string::npos);

    run = zepaCli({"export", kWorkedExample, q(folder / "now.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The time is now the moment of the run, so only the size is compared; date and time are
    // padded to a fixed width, and the size does not depend on the clock.
    EXPECT_EQ(readBytes(folder / "now.csv").size(), 241u);
}

struct Failure {
    const char* name;
    QStringList args;   // "@" is replaced by the temporary folder
    int status;
    std::string err;   // exact for failures ("@" the folder again); the start for usage
};

void PrintTo(const Failure& f, std::ostream* out)
{
    *out << f.name;
}

class ZepaCliFailures : public testing::TestWithParam<Failure> {};

TEST_P(ZepaCliFailures, ExitWithTheMessageOrTheUsage)
{
    zepa::test::TempFolder folder;
    // The same 12 characters that open the empty set above, then a single other byte and nothing
    // more: the file exists and can be opened, but its content is rejected.
    writeBytes(folder / "bad.tsi", "QuorinZEPA-k\x05");
    // A regular file that one row uses as if it were a folder ("@/notes/out.tsi"); its content is
    // checked again at the end of every row.
    writeBytes(folder / "notes", "keep");
    QStringList args = GetParam().args;
    args.replaceInStrings(QStringLiteral("@"), q(folder.path()));

    const CliRun run = zepaCli(args);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.out, "");
    std::string err = GetParam().err;
    for (std::size_t at = err.find('@'); at != std::string::npos; at = err.find('@'))
        err.replace(at, 1, utf8(folder.path()));
    // Status 1 means the command was understood but failed on a file, and its whole message must
    // match. For status 2 only the start is compared: rfind with position 0 returns 0 exactly when
    // the output begins with that text.
    if (GetParam().status == 1)
        EXPECT_EQ(run.err, err);
    else
        EXPECT_EQ(run.err.rfind(GetParam().err, 0), 0u) << run.err;
    EXPECT_EQ(readBytes(folder / "notes"), "keep");
}

// The usage rows name files such as "@/a.tsi" that are never created, and still expect status 2
// rather than 1: the command line is judged before any file is opened.
INSTANTIATE_TEST_SUITE_P(
    Runs, ZepaCliFailures,
    testing::Values(
        Failure{"ShowMissingFile", {"show", "@/missing.tsi"}, 1, "Open file failed!\n@/missing.tsi does not exist.\n"},
        Failure{"ShowMalformedFile", {"show", "@/bad.tsi"}, 1, "File format error!\n"},
        Failure{"ExportMissingFile",
                {"export", "@/missing.tsi", "@/out.csv"},
                1,
                "Open file failed!\n@/missing.tsi does not exist.\n"},
        Failure{"ExportIntoMissingFolder",
                {"export", kWorkedExample, "@/missing/out.csv"},
                1,
                "Save file failed!\n@/missing/out.csv: No such file or directory\n"},
        Failure{"ExportBelowARegularFile",
                {"export", kWorkedExample, "@/notes/out.tsi"},
                1,
                "Save file failed!\n@/notes/out.tsi: Not a directory\n"},
        Failure{"NoCommand", {}, 2, "usage: "}, Failure{"UnknownCommand", {"convert", "@/a.tsi"}, 2, "usage: "},
        Failure{"ShowWithoutFile", {"show"}, 2, "usage: "},
        Failure{"ShowTwoFiles", {"show", "@/a.tsi", "@/b.tsi"}, 2, "usage: "},
        Failure{"ExportWithoutOutput", {"export", kWorkedExample}, 2, "usage: "},
        Failure{"ExportTimeWithoutValue", {"export", kWorkedExample, "@/out.csv", "--time"}, 2, "usage: "},
        Failure{"ExportTimeNotANumber", {"export", kWorkedExample, "@/out.csv", "--time", "noon"}, 2, "usage: "},
        Failure{"ExportUnknownOption", {"export", kWorkedExample, "@/out.csv", "--force"}, 2, "usage: "}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// Export and draw write a new file and rename it over the target; over anything
// but a regular file that would replace the node itself. Each is refused with
// the command's message naming the file, and stays what it was.
struct TargetCommand {
    const char* name;
    QStringList args;      // before the target
    const char* suffix;    // a name the command takes as it is
    const char* failure;   // the message's line before the file's, if any
};

const TargetCommand kTargetCommands[] = {
    {"export", {"export", kWorkedExample}, ".csv", "Save file failed!\n"},
    {"draw", {"draw", kWorkedExample, "--test", "2"}, ".png", ""},
};

// Makes the node (with `make`) and a symbolic link to it for each command, runs
// the command on both, and checks that the node is still of `type`.
void expectNodeRefusedAndKept(const zepa::test::TempFolder& folder, const std::string& stem, mode_t type,
                              const std::function<int(const std::filesystem::path&)>& make)
{
    for (const TargetCommand& command : kTargetCommands) {
        const std::filesystem::path node = folder / (stem + command.suffix);
        const std::filesystem::path link = folder / ("link-" + stem + command.suffix);
        // The suffix in the name gives each command a node of its own, so `make` never meets an
        // existing name. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(make(node), 0) << node;
        std::filesystem::create_symlink(node, link);
        // Counted once the node and its link exist, so that any temporary file the command leaves
        // behind raises the number. The empty braces are the end iterator.
        const auto entries = std::distance(std::filesystem::directory_iterator(folder.path()), {});
        for (const std::filesystem::path& target : {node, link}) {
            const CliRun run = zepaCli(QStringList(command.args) << q(target));
            const std::string what = std::string(command.name) + " " + utf8(target);
            EXPECT_EQ(run.status, 1) << what;
            EXPECT_EQ(run.out, "") << what;
            // For export the message is "Save file failed!" and, on the next line, the file with
            // its reason; draw has no first line and puts "Cannot write " before the file.
            const std::string file = command.failure[0] ? utf8(target) : "Cannot write " + utf8(target);
            EXPECT_EQ(run.err, command.failure + file + ": not a regular file\n") << what;
            struct stat after {};
            // lstat does not follow links, so a symbolic link put in the node's place would be
            // noticed too.
            ASSERT_EQ(::lstat(node.c_str(), &after), 0) << what;
            // Only the type bits are compared, as the umask may have changed the permissions the
            // node was made with.
            EXPECT_EQ(after.st_mode & S_IFMT, type) << what;
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), entries)
            << command.name << ": a file was left behind";
    }
}

TEST(ZepaCliTargets, ANamedPipeIsRefused)
{
    zepa::test::TempFolder folder;
    // Nobody opens the pipe for reading, so a command that simply opened it for writing would
    // block instead of reporting an error.
    expectNodeRefusedAndKept(folder, "pipe", S_IFIFO,
                             [](const std::filesystem::path& node) { return ::mkfifo(node.c_str(), 0600); });
}

// Scratch nodes with the numbers of /dev/null and /dev/full stand for the
// system's own devices, which a failing test must not destroy.
TEST(ZepaCliTargets, ADeviceNodeIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root replaces a device node (and only root makes a scratch one)";
    zepa::test::TempFolder folder;
    // Even root may be denied device nodes, for instance in a container or on some file systems.
    // Trying one first turns that into a skip, where the helper's assertion would fail.
    if (::mknod((folder / "probe").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "this machine makes no device nodes here: " << std::strerror(errno);
    for (const auto& [stem, minor] : {std::pair{"null", 3u}, std::pair{"full", 7u}}) {
        expectNodeRefusedAndKept(folder, stem, S_IFCHR, [minor](const std::filesystem::path& node) {
            return ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor));
        });
    }
}

// Replacing a file keeps its owner and mode where the process may set them:
// the mode always, the owner as root.
TEST(ZepaCliTargets, AReplacedFileKeepsItsOwnerAndMode)
{
    zepa::test::TempFolder folder;
    const std::filesystem::path kept = folder / "kept.csv";
    writeBytes(kept, "old");
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 65534 : ::geteuid();   // nobody's, as another user's file
    const gid_t group = root ? 65534 : ::getegid();
    // Neither mode is what a new file gets under the common umask 022 (0666 becomes 0644), so
    // finding it afterwards shows it was carried over. Root may replace the file although 0444 has
    // no write bit.
    const mode_t mode = root ? 0444 : 0640;
    // Without root this sets the ids the process already has, which an owner is allowed to do, so
    // the same steps serve both cases.
    ASSERT_EQ(::chown(kept.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(kept.c_str(), mode), 0);

    const CliRun run = zepaCli({"export", kWorkedExample, q(kept), "--time", "1797239382"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Shows that the old content was really replaced; an untouched file would pass the owner and
    // mode checks below as well.
    EXPECT_EQ(readBytes(kept), testData("worked_example.csv"));
    struct stat after {};
    ASSERT_EQ(::stat(kept.c_str(), &after), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, group);
}

}   // namespace
