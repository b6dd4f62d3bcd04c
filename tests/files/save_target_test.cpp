// Save's name rule and the dialogs' filter strings.

#include "files/file_filters.h"
#include "files/save_target.h"

#include <gtest/gtest.h>

namespace zepa {
namespace {

struct NameCase {
    const char* chosen;
    const char* written;
    SaveFormat format;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.chosen << '"'; }

class NameRule : public testing::TestWithParam<NameCase> {};

TEST_P(NameRule, ChoosesPathAndFormatByTheLastFourCharacters)
{
    const SaveTarget target = chooseSaveTarget(GetParam().chosen);
    EXPECT_EQ(target.path, GetParam().written);
    EXPECT_EQ(target.format, GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Names, NameRule, testing::Values(
    NameCase{"/data/cable7.tsi", "/data/cable7.tsi", SaveFormat::ResultFile},
    NameCase{"/data/cable7.csv", "/data/cable7.csv", SaveFormat::CsvReport},
    NameCase{"/data/cable7.txt", "/data/cable7.txt", SaveFormat::TextReport},
    NameCase{"/data/cable7", "/data/cable7.tsi", SaveFormat::ResultFile},
    NameCase{"/data/cable7.dat", "/data/cable7.dat.tsi", SaveFormat::ResultFile},
    NameCase{"/data/cable7.TXT", "/data/cable7.TXT.tsi", SaveFormat::ResultFile},
    NameCase{"/data/cable7.TSI", "/data/cable7.TSI.tsi", SaveFormat::ResultFile},
    NameCase{"/data/cable7.Csv", "/data/cable7.Csv.tsi", SaveFormat::ResultFile},
    NameCase{"/data/cable7.txt.bak", "/data/cable7.txt.bak.tsi", SaveFormat::ResultFile},
    NameCase{"/data/report.csv/cable7", "/data/report.csv/cable7.tsi", SaveFormat::ResultFile},
    NameCase{"/data/cable7txt", "/data/cable7txt.tsi", SaveFormat::ResultFile},
    NameCase{".txt", ".txt", SaveFormat::TextReport},
    NameCase{"txt", "txt.tsi", SaveFormat::ResultFile},
    NameCase{"", ".tsi", SaveFormat::ResultFile},
    NameCase{"/data/Kabel-\xC3\xBC.csv", "/data/Kabel-\xC3\xBC.csv", SaveFormat::CsvReport},
    NameCase{"/data/Kabel.\xC3\xBCtxt", "/data/Kabel.\xC3\xBCtxt.tsi", SaveFormat::ResultFile}));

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
