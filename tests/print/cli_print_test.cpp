// The real zepa-cli binary: `zepa-cli print FILE --pdf OUTPUT.pdf` writes the
// printed report as an A4 PDF, and fails like the other commands.

#include "pdf_tools.h"

#include "files/result_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zepa {
namespace {

namespace fs = std::filesystem;
using test::runCommand;
using test::shellQuoted;

const fs::path kFolder = fs::path(ZEPA_BUILD_DIR) / "tests" / "print" / "output";
const std::string kCli = std::string(ZEPA_BUILD_DIR) + "/src/cli/zepa-cli";

std::string writeFile(const std::string& name, const std::string& bytes)
{
    fs::create_directories(kFolder);
    const fs::path path = kFolder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

ResultSet straightCables(int count)
{
    ResultSet set{};
    set.count = std::uint8_t(count);
    for (int r = 0; r < count; ++r) {
        const int pins = 1 + r % 40;
        set.records[r].pinCount = std::uint8_t(pins);
        for (int pin = 0; pin < pins; ++pin)
            set.records[r].groups[pin].linkMap[pin / 8] = std::uint8_t(1u << (pin % 8));
    }
    return set;
}

// Exit code and what the command printed on stderr.
test::CommandResult runPrint(const std::string& arguments)
{
    return runCommand(shellQuoted(kCli) + " print " + arguments + " 2>&1 >/dev/null");
}

TEST(CliPrint, HundredResultsMakeTwentyPages)
{
    const std::string tsi = writeFile("hundred.tsi", writeResultFile(straightCables(100)));
    const std::string pdf = (kFolder / "cli-hundred.pdf").string();
    fs::remove(pdf);
    const auto result = runPrint(shellQuoted(tsi) + " --pdf " + shellQuoted(pdf) + " --time 1797242982");
    ASSERT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(result.out, "");

    ASSERT_EQ(test::pdfPageCount(pdf), 20);
    EXPECT_EQ(test::pdfPageSize(pdf), "595 x 842 pts (A4)");
    const std::string first = test::pdfPageText(pdf, 1);
    for (const char* text :
         {"ZEPA-k Series Report", "001", "(01pin)", "005", "(05pin)", "A05-B05", "2026-12-14", "10:09:42", "Page 1/20"})
        EXPECT_NE(first.find(text), std::string::npos) << text << "\n" << first;
    const std::string last = test::pdfPageText(pdf, 20);
    for (const char* text : {"096", "100", "(20pin)", "A20-B20", "Page 20/20"})
        EXPECT_NE(last.find(text), std::string::npos) << text << "\n" << last;
    EXPECT_EQ(last.find("095"), std::string::npos);
}

TEST(CliPrint, FailuresAndUsage)
{
    const std::string empty = writeFile("empty.tsi", writeResultFile(ResultSet{}));
    const std::string good = writeFile("two.tsi", writeResultFile(straightCables(2)));
    // A sound two-record file but for the magic's last letter, in upper case.
    std::string badMagicBytes = writeResultFile(straightCables(2));
    badMagicBytes[11] = 'K';
    const std::string badMagic = writeFile("bad-magic.tsi", badMagicBytes);
    const std::string missing = (kFolder / "no-such-file.tsi").string();
    const std::string pdf = (kFolder / "cli-failure.pdf").string();

    struct Case {
        const char* name;
        std::string arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"missing file", shellQuoted(missing) + " --pdf " + shellQuoted(pdf), 1,
         "Open file failed!\n" + missing + " does not exist.\n"},
        {"format error", shellQuoted(badMagic) + " --pdf " + shellQuoted(pdf), 1, "File format error!\n"},
        {"no results", shellQuoted(empty) + " --pdf " + shellQuoted(pdf), 1, "No data to print!\n"},
        {"PDF cannot be written", shellQuoted(good) + " --pdf /no-such-folder/out.pdf", 1,
         "Cannot write /no-such-folder/out.pdf: No such file or directory\n"},
        {"no --pdf", shellQuoted(good), 2, ""},
        {"--pdf without a name", shellQuoted(good) + " --pdf", 2, ""},
        {"two files", shellQuoted(good) + " " + shellQuoted(good) + " --pdf " + shellQuoted(pdf), 2, ""},
        {"bad time", shellQuoted(good) + " --pdf " + shellQuoted(pdf) + " --time soon", 2, ""},
    };
    for (const auto& c : cases) {
        fs::remove(pdf);
        const auto result = runPrint(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.out;
        if (c.exitCode == 1)
            EXPECT_EQ(result.out, c.message) << c.name;
        else
            EXPECT_NE(result.out.find("usage:"), std::string::npos) << c.name << ": " << result.out;
        EXPECT_FALSE(fs::exists(pdf)) << c.name;
    }
}

// A device takes no PDF: /dev/full swallowed it with status 0, and as root the
// new file would have been renamed over the node. Root gets a scratch node with
// /dev/full's numbers, so that a failing test cannot destroy the system's.
TEST(CliPrint, PdfOntoADeviceIsRefused)
{
    const std::string good = writeFile("device.tsi", writeResultFile(straightCables(2)));
    std::string device = "/dev/full";
    const fs::path folder = test::outputFolder("device");
    if (::geteuid() == 0) {
        device = (folder / "full").string();
        if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            GTEST_SKIP() << "this machine makes no device nodes here: " << std::strerror(errno);
    }
    const fs::path link = folder / "link.pdf";
    fs::create_symlink(device, link);
    for (const std::string& target : {device, link.string()}) {
        const auto result = runPrint(shellQuoted(good) + " --pdf " + shellQuoted(target));
        EXPECT_EQ(result.exitCode, 1) << target;
        EXPECT_EQ(result.out, "Cannot write " + target + ": not a regular file\n");
        struct stat after {};
        ASSERT_EQ(::stat(device.c_str(), &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode)) << target;
    }
    EXPECT_TRUE(fs::is_symlink(link));
}

// On a full disk the PDF that was there stays as it was and a new one is not
// made; either way the command fails and says why. The disk is a small tmpfs in
// a mount namespace of the command's own.
TEST(CliPrint, PdfOnAFullDiskKeepsTheOldOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system takes root";
    if (runCommand("unshare -m true 2>&1").exitCode != 0)
        GTEST_SKIP() << "no private mount namespace on this machine";
    const std::string tsi = writeFile("full-disk.tsi", writeResultFile(straightCables(12)));
    const fs::path folder = test::outputFolder("full-disk");
    const fs::path disk = folder / "disk";
    fs::create_directories(disk);
    const std::string old = std::string("%PDF-1.4\n") + std::string(20000, 'x') + "\n%%EOF\n";
    std::ofstream(folder / "old.pdf", std::ios::binary) << old;

    const std::string cli = shellQuoted(kCli) + " print " + shellQuoted(tsi) + " --pdf ";
    const std::string d = shellQuoted(disk.string());
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs " + d + " || exit 99; "
        "cp " + shellQuoted((folder / "old.pdf").string()) + " " + d + "/old.pdf; "
        "dd if=/dev/zero of=" + d + "/filler bs=1k count=64 2>/dev/null; "
        + cli + d + "/old.pdf 2>&1; echo \"status $?\"; "
        + cli + d + "/new.pdf 2>&1; echo \"status $?\"; "
        "cmp -s " + shellQuoted((folder / "old.pdf").string()) + " " + d + "/old.pdf && echo kept; "
        "ls " + d + "; umount " + d;
    const auto result = runCommand("unshare -m --propagation private sh -c " + shellQuoted(script) + " 2>&1");
    if (result.exitCode == 99)
        GTEST_SKIP() << "no tmpfs here: " << result.out;
    const std::string where = disk.string();
    EXPECT_EQ(result.out, "Cannot write " + where + "/old.pdf: No space left on device\nstatus 1\n"
                          "Cannot write " + where + "/new.pdf: No space left on device\nstatus 1\n"
                          "kept\nfiller\nold.pdf\n");
}

// The pages as poppler draws them are the pages the report always printed.
TEST(CliPrint, PagesLookAsTheyAlwaysDid)
{
    // Seven cables (two pages, the second short): straight ones of 1 to 7 pins,
    // the fourth crossed, the sixth with its ground lines joined, the last empty.
    ResultSet set = straightCables(7);
    set.records[3].groups[0].linkMap[0] = 0x02;
    set.records[3].groups[1].linkMap[0] = 0x01;
    set.records[5].groups[kGroundGroup].groundLink = 1;
    set.records[6] = ResultRecord{};
    const std::string tsi = writeFile("seven.tsi", writeResultFile(set));
    const std::string pdf = (kFolder / "cli-seven.pdf").string();
    fs::remove(pdf);
    const auto result = runPrint(shellQuoted(tsi) + " --pdf " + shellQuoted(pdf) + " --time 1797242982");
    ASSERT_EQ(result.exitCode, 0) << result.out;
    ASSERT_EQ(test::pdfPageCount(pdf), 2);

    for (int page = 1; page <= 2; ++page)
        EXPECT_EQ(test::differenceFromReferencePage(pdf, page, "report-seven-page-" + std::to_string(page)), "");
}

}   // namespace
}   // namespace zepa
