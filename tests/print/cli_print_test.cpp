// The real zepa-cli binary: `zepa-cli print FILE --pdf OUTPUT.pdf` writes the
// printed report as an A4 PDF, and fails like the other commands.

#include "pdf_tools.h"

#include "files/result_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    for (const char* text : {"ZEPA-k Series Report", "001", "(01pin)", "005", "(05pin)", "A05-B05", "2026-12-14",
                             "10:09:42", "Page 1/20"})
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
         "Cannot write /no-such-folder/out.pdf\n"},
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

}  // namespace
}  // namespace zepa
