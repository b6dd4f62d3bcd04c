// The CSV and text reports, byte for byte. This test runs with TZ set to Central
// European time; the worked example was saved at 2026-12-14 10:09:42 local time.

#include "files/reports.h"
#include "files/result_file.h"

#include "record_builder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace zepa {
namespace {

using test::RecordBuilder;
using test::testData;

// The reference reports carry this second in their time line, so the two must change together.
constexpr std::int64_t kSaveTime = 1797239382;   // 2026-12-14 10:09:42 CET

// The list as the window holds it after opening the worked example's file.
ResultTable workedExampleList(int& count)
{
    // The list is built from the file's bytes through the parser and fillResultList, so these
    // tests cover that path as well. The count is handed back separately because the report
    // writers take it as an argument of its own.
    ResultSet set{};
    const std::string file = testData("worked_example.tsi");
    // Uses EXPECT_ because ASSERT_ does not compile in a function that returns a value.
    EXPECT_EQ(parseResultFile(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), set),
              ReadOutcome::Opened);
    ResultTable list;
    fillResultList(list, set);
    count = set.count;
    return list;
}

// Cells given one by one, for rows the analysis would not produce.
class FixedCells final : public ResultCells {
public:
    // Keyed by row and column, both from 0. A cell not listed reads as empty, so a test names only
    // the cells it needs.
    std::map<std::pair<int, int>, std::string> cells;
    std::string cellText(int row, int column) const override
    {
        const auto found = cells.find({row, column});
        return found == cells.end() ? std::string() : found->second;
    }
};

TEST(Reports, WorkedExampleCsvIs241Bytes)
{
    int count = 0;
    const ResultTable list = workedExampleList(count);
    const std::string csv = writeCsvReport(list, count, kSaveTime);
    EXPECT_EQ(csv.size(), 241u);
    EXPECT_EQ(csv, testData("worked_example.csv"));
}

TEST(Reports, WorkedExampleTextIs568Bytes)
{
    int count = 0;
    const ResultTable list = workedExampleList(count);
    const std::string text = writeTextReport(list, count, kSaveTime);
    EXPECT_EQ(text.size(), 568u);
    EXPECT_EQ(text, testData("worked_example.txt"));
}

TEST(Reports, EmptySetGivesHeaderTimeHeadingAndFooter)
{
    const ResultTable list;
    const std::string csv = writeCsvReport(list, 0, kSaveTime);
    EXPECT_EQ(csv.size(), 132u);
    EXPECT_EQ(csv, testData("empty.csv"));

    const std::string text = writeTextReport(list, 0, kSaveTime);
    // The text report starts with the UTF-16 mark, low byte first, and each ASCII character is
    // followed by a zero byte. Widening byte by byte like this holds only while empty.csv is pure
    // ASCII.
    std::string expected("\xFF\xFE", 2);
    for (char c : testData("empty.csv")) {
        expected.push_back(c);
        expected.push_back('\0');
    }
    // The text report's own header, time line and heading differ from the CSV's only by their separators.
    auto replace = [&](const std::string& from, const std::string& to) {
        auto wide = [](const std::string& s) {
            std::string w;
            for (char c : s) {
                w.push_back(c);
                w.push_back('\0');
            }
            return w;
        };
        const std::size_t at = expected.find(wide(from));
        // Stops if the text is missing, since replacing at npos would throw.
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, wide(from).size(), wide(to));
    };
    replace("DevName: ,", "DevName: ");
    replace("Time: ,", "Time: ");
    replace("ID,Pin,Pin State ", "ID        Pin          Pin State ");
    EXPECT_EQ(text, expected);
}

TEST(Reports, WiringSpreadOverColumnsIsJoinedIntoOneField)
{
    FixedCells cells;
    // Columns 4 to 6 of the first row are left out on purpose: empty cells between filled ones
    // must leave no gap or separator in the joined field.
    cells.cells = {{{0, 0}, "001"},   {{0, 1}, "(40pin)"}, {{0, 2}, "  A01-B01"}, {{0, 3}, "-B02"},
                   {{0, 7}, "  AGD"}, {{1, 0}, "002"},     {{1, 1}, "(Error)"}};
    const std::string csv = writeCsvReport(cells, 2, kSaveTime);
    // A row without wiring still gets its second comma, as "002,(Error),", so each row has three
    // fields.
    EXPECT_NE(csv.find("\r\nID,Pin,Pin State \r\n001,(40pin),  A01-B01-B02  AGD\r\n002,(Error),\r\n\r\n\r\nTestNO: "),
              std::string::npos)
        << csv;
}

TEST(Reports, OnlyCountRowsAreWritten)
{
    // The source offers two rows but the count says one, so the second must not appear.
    FixedCells cells;
    cells.cells = {{{0, 0}, "001"}, {{1, 0}, "002"}};
    const std::string csv = writeCsvReport(cells, 1, kSaveTime);
    // Empty pin and wiring cells leave just their commas, and the footer follows after two blank
    // lines.
    EXPECT_NE(csv.find("001,,\r\n\r\n\r\n"), std::string::npos);
    EXPECT_EQ(csv.find("002"), std::string::npos);
}

TEST(Reports, StartBytes)
{
    const ResultTable list;
    // The CSV begins directly with its first letter, without a byte order mark; the text report
    // has the mark before the same letter.
    EXPECT_EQ(writeCsvReport(list, 0, kSaveTime).substr(0, 1), "Z");
    EXPECT_EQ(writeTextReport(list, 0, kSaveTime).substr(0, 4), std::string("\xFF\xFE\x5A\x00", 4));
}

}   // namespace
}   // namespace zepa
