// The printed report's layout, checked on the drawing calls it makes: pages,
// rules, bands, cell texts, closing band, footer and title, for the worked page
// of 4760 x 6814 pixels at 600 dpi (571 x 818 points).

#include "recording_engine.h"

#include "print/printed_report.h"
#include "results/clock.h"
#include "results/result_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace zepa {
namespace {

using test::RecordedLine;
using test::RecordedPage;
using test::RecordedText;
using test::RecordingEngine;

// y_0 .. y_35 of the worked page.
constexpr std::array<int, 36> kY = {70,  90,  111, 131, 152, 172, 193, 213, 234, 254, 275, 295,
                                    316, 336, 357, 377, 398, 418, 439, 459, 480, 500, 521, 541,
                                    562, 582, 603, 623, 644, 664, 685, 705, 726, 746, 767, 787};
// The frame's right side is the page width less a 20-point margin, 571 - 20. The middle rule is at
// half of 571 with the fraction dropped.
constexpr int kR = 551;
constexpr int kM = 285;
constexpr LinePen kPen{3, 0x000000};
constexpr std::int64_t k20261214_100942 = 1797242982;   // 2026-12-14 10:09:42 UTC (tests run with TZ=UTC)

// Cells that name themselves, so every text shows where it came from.
class NamedCells final : public ResultCells {
public:
    // The text carries its row and column, so a test can look up "R6C2" and know that it can only
    // have come from row 6, column 2.
    std::string cellText(int row, int column) const override
    {
        // Keeps the largest row asked for, which lets a test prove that the report reads up to the
        // last result and not past it.
        highestRow = std::max(highestRow, row);
        return "R" + std::to_string(row) + "C" + std::to_string(column);
    }
    // Mutable because cellText() is const; -1 means that no row has been asked for yet.
    mutable int highestRow = -1;
};

// Pins the clock for each test, since the report prints the time and the tests compare that text
// exactly. TearDown clears it so that the pinned time does not reach other tests.
class ReportLayout : public ::testing::Test {
protected:
    void SetUp() override { setFixedTime(k20261214_100942); }
    void TearDown() override { setFixedTime(std::nullopt); }
};

// Matches the whole text, leading and trailing blanks included, and returns the first hit or null.
// The pointer refers into `page.texts`, so it holds only while that vector is left unchanged.
const RecordedText* findText(const RecordedPage& page, const std::string& text)
{
    const auto it =
        std::find_if(page.texts.begin(), page.texts.end(), [&text](const RecordedText& t) { return t.text == text; });
    return it == page.texts.end() ? nullptr : &*it;
}

// The ASSERT for a missing text leaves only this helper, not the calling test. A caller that goes
// on to dereference the pointer must check it again itself.
void expectBox(const RecordedText* t, BoxPt box, int flags, const std::string& what)
{
    ASSERT_NE(t, nullptr) << what << " is missing";
    EXPECT_EQ(t->box.left, box.left) << what;
    EXPECT_EQ(t->box.top, box.top) << what;
    EXPECT_EQ(t->box.right, box.right) << what;
    EXPECT_EQ(t->box.bottom, box.bottom) << what;
    EXPECT_EQ(t->flags, flags) << what;
}

// The rules of a page with n record rows, in drawing order, from the worked numbers.
std::vector<RecordedLine> rulesFor(int n)
{
    // Four bands stand above the records (DevName, DevNO/DevID, Note, headings) and one closes the
    // table, so n rows make n + 5 bands, with rules y_0 to y_(n+5). A full page has n = 30 and
    // ends at y_35; one result has n = 6 and ends at y_11.
    const int last = n + 5;
    std::vector<RecordedLine> rules;
    for (int k = 0; k <= last; ++k)
        rules.push_back({20, kY[k], kR, kY[k], kPen});
    // Vertical rules follow, left to right. The order matters because the tests compare whole
    // vectors of lines. The middle rule appears only in bands 1 and 2 and in the closing band,
    // while the column rules at 60 and 110 run from the headings to the last record row and stop
    // above the closing band.
    rules.push_back({20, kY[0], 20, kY[last], kPen});
    rules.push_back({kM, kY[1], kM, kY[3], kPen});
    rules.push_back({60, kY[3], 60, kY[last - 1], kPen});
    rules.push_back({110, kY[3], 110, kY[last - 1], kPen});
    rules.push_back({kM, kY[last - 1], kM, kY[last], kPen});
    rules.push_back({kR, kY[0], kR, kY[last], kPen});
    return rules;
}

TEST_F(ReportLayout, WorkedGeometry)
{
    const ReportGeometry g = reportGeometry(571, 818);
    EXPECT_EQ(g.right, kR);
    EXPECT_EQ(g.middle, kM);
    EXPECT_EQ(g.bandHeight, 20.5f);
    EXPECT_EQ(g.lines, kY);
}

TEST_F(ReportLayout, BandHeightIsHeldInSinglePrecision)
{
    // 740 / 36 in single precision is a hair below 20.5555...: 9 bands end at 184.99..., not 185.
    const ReportGeometry g = reportGeometry(571, 820);
    // Eight bands are 164.44, so this line does not depend on the precision. The other three do,
    // because 9, 18 and 27 bands would be exactly 185, 370 and 555. The product must not be
    // rounded to single precision either: 9 bands are about 0.000002 short of 185, less than a
    // float can show there, so it would become 185 again.
    EXPECT_EQ(g.lines[8], 70 + 164);
    EXPECT_EQ(g.lines[9], 70 + 184);
    EXPECT_EQ(g.lines[18], 70 + 369);
    EXPECT_EQ(g.lines[27], 70 + 554);
}

TEST_F(ReportLayout, PagesAndRowsFollowTheCount)
{
    struct Case {
        int count;
        std::vector<int> rowsPerPage;
    };
    // Each result takes six rows and a page holds five results, so 6 results fill 30 rows and
    // leave 6 for a second page. Counts 5 and 100 check that an exact multiple of five adds no
    // empty page.
    const Case cases[] = {
        {1, {6}}, {5, {30}}, {6, {30, 6}}, {12, {30, 30, 12}}, {100, std::vector<int>(20, 30)},
    };
    for (const auto& c : cases) {
        const std::string name = "count " + std::to_string(c.count);
        RecordingEngine engine;
        NamedCells cells;
        printReportPages(engine, cells, c.count, nowSeconds);

        const int pages = int(c.rowsPerPage.size());
        EXPECT_EQ(reportPageCount(c.count), pages) << name;
        // The last result must be read, and no row beyond the count.
        EXPECT_EQ(cells.highestRow, c.count - 1) << name;

        ASSERT_EQ(int(engine.pages.size()), pages) << name;
        for (int p = 0; p < pages; ++p) {
            const int n = c.rowsPerPage[std::size_t(p)];
            const std::string where = name + " page " + std::to_string(p + 1);
            const RecordedPage& page = engine.pages[std::size_t(p)];
            EXPECT_EQ(reportRowsOnPage(c.count, p), n) << where;
            EXPECT_EQ(page.lines, rulesFor(n)) << where;
            // Only wiring cells have a box starting at x = 115, so the left edge is enough to
            // count them; empty ones count too.
            const int wiringTexts = int(std::count_if(page.texts.begin(), page.texts.end(),
                                                      [](const RecordedText& t) { return t.box.left == 115; }));
            EXPECT_EQ(wiringTexts, n) << where;

            // Closing band right under the last record row, footer right under it.
            expectBox(findText(page, "TestNO: "), {23, kY[n + 4], kM, kY[n + 5]}, 2, where + " TestNO");
            expectBox(findText(page, "             2026-12-14  10:09:42"), {kM + 5, kY[n + 4], kR, kY[n + 5]}, 2,
                      where + " print time");
            // The four trailing blanks are part of the text: they hold the page number off the
            // right edge, to which flags 6 align it. The footer box is 20 points high by itself,
            // since a full page has no rule below y_35 to end it.
            const std::string footer = "Page " + std::to_string(p + 1) + "/" + std::to_string(pages) + "    ";
            expectBox(findText(page, footer), {110, kY[n + 5], kR, kY[n + 5] + 20}, 6, where + " footer");
        }
    }
}

TEST_F(ReportLayout, FixedTextsOfEveryPage)
{
    RecordingEngine engine;
    NamedCells cells;
    // Six results give two pages, so this also shows that the headings and title are repeated on
    // the second page.
    printReportPages(engine, cells, 6, nowSeconds);
    for (const RecordedPage& page : engine.pages) {
        expectBox(findText(page, "ID"), {23, kY[3], 60, kY[4]}, 3, "ID heading");
        expectBox(findText(page, "Pin"), {63, kY[3], 110, kY[4]}, 3, "Pin heading");
        expectBox(findText(page, "Pin State"), {113, kY[3], kR, kY[4]}, 3, "Pin State heading");
        expectBox(findText(page, "DevName: ZEPA-k Series"), {23, kY[0], kR, kY[1]}, 2, "DevName");
        expectBox(findText(page, "DevNO: "), {23, kY[1], kM, kY[2]}, 2, "DevNO");
        expectBox(findText(page, "DevID:"), {kM + 5, kY[1], kR, kY[2]}, 2, "DevID");
        expectBox(findText(page, "Note: "), {23, kY[2], kR, kY[3]}, 2, "Note");

        // Only the title is large; every other text is in the normal font.
        const RecordedText* title = findText(page, "ZEPA-k Series Report");
        expectBox(title, {20, 20, kR, 60}, 3, "title");
        // Needed although expectBox has checked the pointer, because its ASSERT does not stop this
        // test before `title->font`.
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->font, FONT_LARGE);
        for (const RecordedText& t : page.texts) {
            if (&t != title)
                EXPECT_EQ(t.font, FONT_NORMAL) << t.text;
        }
        // The title is drawn last, and the normal style is back for the next page.
        EXPECT_EQ(&page.texts.back(), title);
    }
}

TEST_F(ReportLayout, RecordsTakeSixRowsEachInListOrder)
{
    RecordingEngine engine;
    NamedCells cells;
    printReportPages(engine, cells, 7, nowSeconds);
    ASSERT_EQ(engine.pages.size(), 2u);
    for (int r = 0; r < 7; ++r) {
        // Result 6, for example, is on the second page (6 / 5 = 1) as its second record (6 % 5 =
        // 1). Its first row is 6, and its cells lie between y_10 and y_11.
        const RecordedPage& page = engine.pages[std::size_t(r / 5)];
        const std::string id = "R" + std::to_string(r);
        const int firstRow = 6 * (r % 5);
        expectBox(findText(page, id + "C0"), {21, kY[firstRow + 4], 60, kY[firstRow + 5]}, 3, id + " ID cell");
        expectBox(findText(page, id + "C1"), {61, kY[firstRow + 4], 110, kY[firstRow + 5]}, 3, id + " pin cell");
        // ID and pin texts go in the record's first row only, while columns 2 to 7 are the six
        // wiring lines, one to each row.
        for (int j = 0; j < 6; ++j) {
            const int l = firstRow + j;
            expectBox(findText(page, id + "C" + std::to_string(2 + j)), {115, kY[l + 4], kR, kY[l + 5]}, 2,
                      id + " wiring line " + std::to_string(j));
        }
    }
}

TEST_F(ReportLayout, TwoResultsOfTheExportExample)
{
    // Slot 0 empty; slot 1 an eight-pin cable wired straight through, grounds joined.
    ResultSet set{};
    set.count = 2;
    set.records[1].pinCount = 8;
    // Bit `pin` of the map links each pin to the same number on the other side, which prints as
    // A01-B01 and so on. Slot 0 keeps a pin count of 0 and prints as "(Empty)".
    for (int pin = 0; pin < 8; ++pin)
        set.records[1].groups[pin].linkMap[0] = std::uint8_t(1u << pin);
    set.records[1].groups[kGroundGroup].groundLink = 1;
    ResultTable list;
    fillResultList(list, set);

    RecordingEngine engine;
    printReportPages(engine, list, set.count, nowSeconds);
    ASSERT_EQ(engine.pages.size(), 1u);
    const RecordedPage& page = engine.pages[0];
    EXPECT_EQ(page.lines, rulesFor(12));

    // The second result starts at row 6, four bands below the top, hence y_10. Its nine links need
    // two wiring lines, because the first line ends after seven.
    expectBox(findText(page, "001"), {21, kY[4], 60, kY[5]}, 3, "first ID");
    expectBox(findText(page, "(Empty)"), {61, kY[4], 110, kY[5]}, 3, "first pin cell");
    expectBox(findText(page, "002"), {21, kY[10], 60, kY[11]}, 3, "second ID");
    expectBox(findText(page, "(08pin)"), {61, kY[10], 110, kY[11]}, 3, "second pin cell");
    expectBox(findText(page, "  A01-B01  A02-B02  A03-B03  A04-B04  A05-B05  A06-B06  A07-B07"),
              {115, kY[10], kR, kY[11]}, 2, "first wiring text");
    expectBox(findText(page, "  A08-B08  AGD-BGD"), {115, kY[11], kR, kY[12]}, 2, "second wiring text");

    // Every one of the twelve rows gets its wiring cell, empty where the record has none.
    std::vector<std::string> wiring;
    for (const RecordedText& t : page.texts)
        if (t.box.left == 115)
            wiring.push_back(t.text);
    ASSERT_EQ(wiring.size(), 12u);
    // Texts are recorded in drawing order, so the index is the record row. Rows 6 and 7 are left
    // out because they hold the two wiring texts checked above.
    for (int l : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11})
        EXPECT_EQ(wiring[std::size_t(l)], "") << "row " << l;

    expectBox(findText(page, "TestNO: "), {23, kY[16], kM, kY[17]}, 2, "closing band");
    expectBox(findText(page, "Page 1/1    "), {110, kY[17], kR, kY[17] + 20}, 6, "footer");
}

TEST_F(ReportLayout, TheClockIsReadForEveryPage)
{
    RecordingEngine engine;
    std::int64_t now = k20261214_100942;
    // The engine calls this when a page ends, before it opens the next one, so the second page
    // must show one second more. A report that read the clock once at the start would print
    // 10:09:42 on both.
    engine.onPageEnd = [&now] { setFixedTime(++now); };
    NamedCells cells;
    printReportPages(engine, cells, 6, nowSeconds);
    ASSERT_EQ(engine.pages.size(), 2u);
    EXPECT_NE(findText(engine.pages[0], "             2026-12-14  10:09:42"), nullptr);
    EXPECT_NE(findText(engine.pages[1], "             2026-12-14  10:09:43"), nullptr);
}

TEST_F(ReportLayout, LongCellsAreCutToTheirBuffers)
{
    class LongCells final : public ResultCells {
    public:
        std::string cellText(int, int column) const override
        {
            // Each column repeats its own letter, 'a' for column 0 to 'h' for column 7, and is
            // longer than its limit: 20 characters against 15 for ID and pin, 150 against 100 for
            // wiring. As findText compares whole texts, one character more or less would fail.
            return std::string(column < 2 ? 20 : 150, char('a' + column));
        }
    } cells;
    RecordingEngine engine;
    printReportPages(engine, cells, 1, nowSeconds);
    ASSERT_EQ(engine.pages.size(), 1u);
    const RecordedPage& page = engine.pages[0];
    EXPECT_NE(findText(page, std::string(15, 'a')), nullptr);
    EXPECT_NE(findText(page, std::string(15, 'b')), nullptr);
    for (int column = 2; column < 8; ++column)
        EXPECT_NE(findText(page, std::string(100, char('a' + column))), nullptr) << column;
}

// Copies the printer cannot make are drawn by the report: whole reports one
// after the other, or each page that many times in a row.
TEST_F(ReportLayout, CopiesAreDrawnInTheOrderAsked)
{
    // Reduces a run to its footers in drawing order, which is enough to tell the page sequence.
    // The rfind from position 0 tests whether a text starts with "Page ".
    const auto footers = [](const RecordingEngine& engine) {
        std::vector<std::string> found;
        for (const RecordedPage& page : engine.pages)
            for (const RecordedText& t : page.texts)
                if (t.text.rfind("Page ", 0) == 0)
                    found.push_back(t.text);
        return found;
    };
    NamedCells cells;
    RecordingEngine collated;
    // The pair is the number of copies and whether they are collated. Page numbers count within
    // one report, so the second copy starts at "Page 1/2" again and the total stays 2, although
    // four pages are drawn.
    printReportPages(collated, cells, 6, nowSeconds, {2, true});
    EXPECT_EQ(footers(collated),
              (std::vector<std::string>{"Page 1/2    ", "Page 2/2    ", "Page 1/2    ", "Page 2/2    "}));
    RecordingEngine uncollated;
    printReportPages(uncollated, cells, 6, nowSeconds, {2, false});
    EXPECT_EQ(footers(uncollated),
              (std::vector<std::string>{"Page 1/2    ", "Page 1/2    ", "Page 2/2    ", "Page 2/2    "}));
}

}   // namespace
}   // namespace zepa
