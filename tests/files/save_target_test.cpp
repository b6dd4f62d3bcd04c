// Save's name rule and the dialogs' filter strings.

#include "files/file_filters.h"
#include "files/save_target.h"

#include <gtest/gtest.h>

namespace zepa {
namespace {

struct NameCase {
    const char8_t* chosen;
    const char8_t* written;
    SaveFormat format;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << reinterpret_cast<const char*>(c.chosen) << '"'; }

class NameRule : public testing::TestWithParam<NameCase> {};

TEST_P(NameRule, ChoosesPathAndFormatByTheLastFourCharacters)
{
    const SaveTarget target = chooseSaveTarget(std::filesystem::path(GetParam().chosen));
    EXPECT_EQ(target.path.native(), std::filesystem::path(GetParam().written).native());
    EXPECT_EQ(target.format, GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Names, NameRule, testing::Values(
    NameCase{u8"/data/cable7.tsi", u8"/data/cable7.tsi", SaveFormat::ResultFile},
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
    EXPECT_EQ(toQtFilterString(kOpenFilterList), "ZEPA-k Series Files(*.tsi);;All Files(*.*) (*)");
    EXPECT_EQ(toQtFilterString(kSaveFilterList),
              "ZEPA-k Series Files(*.tsi);;CSV Files(*.csv);;Text Files(*.txt);;All Files(*.*) (*)");
}

TEST(FilterStrings, NamesWithoutTheirPatternGetItAdded)
{
    EXPECT_EQ(toQtFilterString("Results|*.tsi|Reports|*.csv;*.txt||"), "Results (*.tsi);;Reports (*.csv *.txt)");
    EXPECT_EQ(toQtFilterString("||"), "");
    EXPECT_EQ(toQtFilterString("Results|*.tsi"), "Results (*.tsi)");
}

}  // namespace
}  // namespace zepa
