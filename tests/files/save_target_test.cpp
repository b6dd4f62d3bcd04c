// Save's name rule, which targets a new file may replace, and the dialogs'
// filter strings.

#include "files/file_filters.h"
#include "files/save_target.h"
#include "files/write_failure.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace zepa {
namespace {

// Both names are char8_t because a path built from char8_t is read as UTF-8 on any platform, so
// the rows with ü and Ω don't depend on the system's narrow encoding.
struct NameCase {
    const char8_t* chosen;
    const char8_t* written;
    SaveFormat format;
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing row by its
// chosen path instead of dumping the struct's bytes. The cast is needed because C++20 deletes the
// stream operators that would print char8_t text to a char stream.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << '"' << reinterpret_cast<const char*>(c.chosen) << '"';
}

class NameRule : public testing::TestWithParam<NameCase> {};

TEST_P(NameRule, ChoosesPathAndFormatByTheLastFourCharacters)
{
    const SaveTarget target = chooseSaveTarget(std::filesystem::path(GetParam().chosen));
    // Compares the native strings, since path equality goes element by element and would accept a
    // different spelling, such as a doubled separator.
    EXPECT_EQ(target.path.native(), std::filesystem::path(GetParam().written).native());
    EXPECT_EQ(target.format, GetParam().format);
}

// The ending must match exactly, case included: "cable7.dat" ends in none of .tsi, .csv and .txt,
// so it becomes "cable7.dat.tsi", and so does "cable7.TXT" become "cable7.TXT.tsi". The bare name
// ".txt" counts as an ending, although std::filesystem sees no extension in it. "cable7txt" ends
// in "7txt" and "Kabel.Ωtxt" in "Ωtxt", so both get .tsi, and a folder called report.csv has no
// say.
INSTANTIATE_TEST_SUITE_P(
    Names, NameRule,
    testing::Values(NameCase{u8"/data/cable7.tsi", u8"/data/cable7.tsi", SaveFormat::ResultFile},
                    NameCase{u8"/data/cable7.csv", u8"/data/cable7.csv", SaveFormat::CsvReport},
                    NameCase{u8"/data/cable7.txt", u8"/data/cable7.txt", SaveFormat::TextReport},
                    NameCase{u8"/data/cable7", u8"/data/cable7.tsi", SaveFormat::ResultFile},
                    NameCase{u8"/data/cable7.dat", u8"/data/cable7.dat.tsi", SaveFormat::ResultFile},
                    NameCase{u8"/data/cable7.TXT", u8"/data/cable7.TXT.tsi", SaveFormat::ResultFile},
                    NameCase{u8"/data/cable7.TSI", u8"/data/cable7.TSI.tsi", SaveFormat::ResultFile},
                    NameCase{u8"/data/cable7.Csv", u8"/data/cable7.Csv.tsi", SaveFormat::ResultFile},
                    NameCase{u8"/data/cable7.txt.bak", u8"/data/cable7.txt.bak.tsi", SaveFormat::ResultFile},
                    NameCase{u8"/data/report.csv/cable7", u8"/data/report.csv/cable7.tsi", SaveFormat::ResultFile},
                    NameCase{u8"/data/cable7txt", u8"/data/cable7txt.tsi", SaveFormat::ResultFile},
                    NameCase{u8".txt", u8".txt", SaveFormat::TextReport},
                    NameCase{u8"txt", u8"txt.tsi", SaveFormat::ResultFile},
                    NameCase{u8"", u8".tsi", SaveFormat::ResultFile},
                    NameCase{u8"/data/Kabel-ü-Ω.csv", u8"/data/Kabel-ü-Ω.csv", SaveFormat::CsvReport},
                    NameCase{u8"/data/Kabel-ü-Ω", u8"/data/Kabel-ü-Ω.tsi", SaveFormat::ResultFile},
                    NameCase{u8"/data/Kabel.Ωtxt", u8"/data/Kabel.Ωtxt.tsi", SaveFormat::ResultFile}));

TEST(FilterStrings, BecomeQtFilters)
{
    // Entries are joined by ";;", as Qt expects. The all-files entry gains a second group, (*),
    // because the wildcard *.* needs a dot in the name and would miss a file called cable7.
    EXPECT_EQ(toQtFilterString(kOpenFilterList), "ZEPA-k Series Files(*.tsi);;All Files(*.*) (*)");
    EXPECT_EQ(toQtFilterString(kSaveFilterList),
              "ZEPA-k Series Files(*.tsi);;CSV Files(*.csv);;Text Files(*.txt);;All Files(*.*) (*)");
}

TEST(FilterStrings, NamesWithoutTheirPatternGetItAdded)
{
    // The list alternates name and pattern, split by "|". A name without its pattern gets it in
    // parentheses, and the ";" between two patterns becomes the space Qt uses: "Reports" with
    // "*.csv;*.txt" gives "Reports (*.csv *.txt)".
    EXPECT_EQ(toQtFilterString("Results|*.tsi|Reports|*.csv;*.txt||"), "Results (*.tsi);;Reports (*.csv *.txt)");
    EXPECT_EQ(toQtFilterString("||"), "");
    // A list that ends without the closing "||" still yields its last pair.
    EXPECT_EQ(toQtFilterString("Results|*.tsi"), "Results (*.tsi)");
}

#ifndef _WIN32
// Renaming a new file over anything but a regular file would replace the node
// itself: a device (as root), a pipe another program reads, a folder.
TEST(ReplaceTarget, OnlyARegularFileOrNothingMayBeReplaced)
{
    namespace fs = std::filesystem;
    test::TempFolder folder;
    test::writeBytes(folder / "regular.csv", "old");
    fs::create_directory(folder / "folder.csv");
    // Asserted, because without the pipe its row and the row of the link to it would test a
    // missing file, which may be replaced.
    ASSERT_EQ(::mkfifo((folder / "pipe.csv").c_str(), 0600), 0);
    fs::create_symlink(folder / "regular.csv", folder / "to-regular.csv");
    fs::create_symlink(folder / "pipe.csv", folder / "to-pipe.csv");
    // Creating a symbolic link doesn't require its target to exist, which gives the dangling case.
    fs::create_symlink(folder / "missing.csv", folder / "dangling.csv");

    // Links are judged by what they lead to: the one to regular.csv passes and the one to the pipe
    // is refused.
    const struct {
        const char* name;
        fs::path target;
        bool refused;
    } cases[] = {
        {"nothing there", folder / "new.csv", false},
        {"regular file", folder / "regular.csv", false},
        {"link to a regular file", folder / "to-regular.csv", false},
        {"link to nothing", folder / "dangling.csv", false},
        {"in a missing folder (creating it says why)", folder / "missing" / "new.csv", false},
        {"folder", folder / "folder.csv", true},
        {"named pipe", folder / "pipe.csv", true},
        {"link to a named pipe", folder / "to-pipe.csv", true},
        {"character device", "/dev/null", true},
    };
    for (const auto& c : cases) {
        // An empty optional means the target may be replaced.
        const std::optional<FileWriteFailure> failure = checkReplaceTarget(c.target);
        EXPECT_EQ(failure.has_value(), c.refused) << c.name;
        // Guards the dereference, so a row that wrongly passes is reported above and the loop goes
        // on to the next one.
        if (failure)
            EXPECT_EQ(failure->error, FileWriteError::NotARegularFile) << c.name;
    }
}

#endif

TEST(ReplaceTarget, SaveMessageKeepsItsFirstLineAndNamesFileAndReason)
{
    // With no detail text, the reason is the fixed phrase for the error kind.
    EXPECT_EQ(saveFileFailedText("/tmp/a.csv", {FileWriteError::NotARegularFile, {}}),
              "\n      Save file failed!      \n     /tmp/a.csv: not a regular file     \n");
    // When a detail is given, it takes the place of the kind's phrase.
    EXPECT_EQ(saveFileFailedText("b.tsi", {FileWriteError::CannotWrite, "No space left on device"}),
              "\n      Save file failed!      \n     b.tsi: No space left on device     \n");
    EXPECT_EQ(fileWriteReason({FileWriteError::CannotCreate, {}}), "cannot be created");
}

}   // namespace
}   // namespace zepa
