/*
 * Paints a result set as fixed-layout pages through a PrintEngine, in points. ReportSheets works
 * out the geometry, page count and page order once in its constructor; each drawNextSheet call
 * then takes the next entry of that order and paints one complete page. Rules, headings, records,
 * closing band and footer all index the same array of band edges, so text and lines stay aligned.
 * The engine must already have its first page open.
 */
#include "print/printed_report.h"

#include "results/local_time.h"
#include "results/result_record.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zepa {

namespace {

// Page layout in points, left to right and top to bottom.
constexpr int kFrameLeft = 20;
constexpr int kIdColumnRight = 60;
constexpr int kPinColumnRight = 110;
constexpr int kFrameMarginRight = 20;
constexpr int kTableTop = 70;
constexpr int kBottomMargin = 10;
constexpr int kFooterHeight = 20;
constexpr int kHeaderBands = 4;   // device name, device number and ID, note, column headings
constexpr int kTitleTop = 20;
constexpr int kTitleBottom = 60;

// The cells pass through fixed 8-bit text buffers of the original layout; these
// are the characters each kind of text keeps.
constexpr std::size_t kIdPinChars = 15;
constexpr std::size_t kWiringChars = 100;
constexpr std::size_t kFieldChars = 63;

constexpr int kCentred = TEXT_HCENTER | TEXT_VCENTER;
constexpr int kLeftMiddle = TEXT_VCENTER;
constexpr int kRightMiddle = TEXT_RIGHT | TEXT_VCENTER;

std::string leading(std::string text, std::size_t chars)
{
    if (text.size() > chars)
        text.resize(chars);
    return text;
}

void drawRules(PrintEngine& engine, const ReportGeometry& g, int rows, const LinePen& pen)
{
    const auto y = [&g](int k) { return g.lines[std::size_t(k)]; };
    // With a full page of 30 rows this is 35, the final index of g.lines, so more than
    // kReportRowsPerPage rows would read past the array.
    const int last = rows + kHeaderBands + 1;   // bottom of the closing band
    for (int k = 0; k <= last; ++k)
        engine.drawLine(kFrameLeft, y(k), g.right, y(k), pen);
    engine.drawLine(kFrameLeft, y(0), kFrameLeft, y(last), pen);
    // The middle rule comes in two pieces, one in the header and one in the closing band. The
    // column rules fill the stretch between and stop at y(last - 1), so they don't cut the closing
    // band.
    engine.drawLine(g.middle, y(1), g.middle, y(3), pen);
    engine.drawLine(kIdColumnRight, y(3), kIdColumnRight, y(last - 1), pen);
    engine.drawLine(kPinColumnRight, y(3), kPinColumnRight, y(last - 1), pen);
    engine.drawLine(g.middle, y(last - 1), g.middle, y(last), pen);
    engine.drawLine(g.right, y(0), g.right, y(last), pen);
}

void drawRecordRows(PrintEngine& engine, const ReportGeometry& g, const ResultCells& cells, int page, int rows)
{
    for (int l = 0; l < rows; ++l) {
        const int top = g.lines[std::size_t(l + kHeaderBands)];
        const int bottom = g.lines[std::size_t(l + kHeaderBands + 1)];
        const int record = kReportRecordsPerPage * page + l / kReportRowsPerRecord;
        const int line = l % kReportRowsPerRecord;
        if (line == 0) {
            engine.drawBoxText(leading(cells.cellText(record, 0), kIdPinChars), {21, top, kIdColumnRight, bottom},
                               kCentred);
            engine.drawBoxText(leading(cells.cellText(record, 1), kIdPinChars), {61, top, kPinColumnRight, bottom},
                               kCentred);
        }
        engine.drawBoxText(leading(cells.cellText(record, 2 + line), kWiringChars), {115, top, g.right, bottom},
                           kLeftMiddle);
    }
}

void drawPage(PrintEngine& engine, const ReportGeometry& g, const ResultCells& cells, int page, int pages, int rows,
              std::int64_t printTime)
{
    const auto y = [&g](int k) { return g.lines[std::size_t(k)]; };
    const int closing = rows + kHeaderBands;   // the closing band runs from y(closing) to y(closing + 1)
    const LinePen pen{kReportLineWidthPixels, 0x000000};

    drawRules(engine, g, rows, pen);

    engine.drawBoxText("ID", {23, y(3), kIdColumnRight, y(4)}, kCentred);
    engine.drawBoxText("Pin", {63, y(3), kPinColumnRight, y(4)}, kCentred);
    engine.drawBoxText("Pin State", {113, y(3), g.right, y(4)}, kCentred);

    drawRecordRows(engine, g, cells, page, rows);

    engine.drawBoxText("DevName: ZEPA-k Series", {23, y(0), g.right, y(1)}, kLeftMiddle);
    engine.drawBoxText("DevNO: ", {23, y(1), g.middle, y(2)}, kLeftMiddle);
    engine.drawBoxText("DevID:", {g.middle + 5, y(1), g.right, y(2)}, kLeftMiddle);
    engine.drawBoxText("Note: ", {23, y(2), g.right, y(3)}, kLeftMiddle);
    engine.drawBoxText("TestNO: ", {23, y(closing), g.middle, y(closing + 1)}, kLeftMiddle);
    engine.drawBoxText(leading(reportTimeText(printTime), kFieldChars),
                       {g.middle + 5, y(closing), g.right, y(closing + 1)}, kLeftMiddle);

    const std::string footer = "Page " + std::to_string(page + 1) + "/" + std::to_string(pages) + "    ";
    engine.drawBoxText(leading(footer, kFieldChars),
                       {kPinColumnRight, y(closing + 1), g.right, y(closing + 1) + kFooterHeight}, kRightMiddle);

    // Only the title uses the large font. The normal one must be selected again afterwards,
    // because the next sheet draws its cells without choosing a font.
    engine.selectFont(FONT_LARGE);
    engine.drawBoxText("ZEPA-k Series Report", {kFrameLeft, kTitleTop, g.right, kTitleBottom}, kCentred);
    engine.selectFont(FONT_NORMAL);
}

}   // namespace

ReportGeometry reportGeometry(int pageWidthPt, int pageHeightPt)
{
    ReportGeometry g;
    g.right = pageWidthPt - kFrameMarginRight;
    g.middle = (g.right + kFrameLeft) / 2;
    // Held in single precision, multiplied in double: the bands' edges depend on both.
    g.bandHeight = float(double(pageHeightPt - kTableTop - kBottomMargin) / kReportBands);
    // A page 818 points high has bands of 738 / 36 = 20.5, so the edges fall at 70, 90, 111, 131
    // and so on. Multiplying by the index, instead of adding up rounded heights, keeps rounding
    // errors from building up down the page.
    for (int i = 0; i < kReportBands; ++i)
        g.lines[std::size_t(i)] = kTableTop + int(std::trunc(double(i) * double(g.bandHeight)));
    return g;
}

int reportPageCount(int count)
{
    return count <= 0 ? 0 : (count + kReportRecordsPerPage - 1) / kReportRecordsPerPage;
}

// The last page takes what the full pages leave: 11 results make (11 + 4) / 5 = 3 pages, and page
// 2 gets 6 * 11 - 30 * 2 = 6 rows. A page number outside the report gives 0.
int reportRowsOnPage(int count, int page)
{
    const int pages = reportPageCount(count);
    if (page < 0 || page >= pages)
        return 0;
    if (page < pages - 1)
        return kReportRowsPerPage;
    return kReportRowsPerRecord * count - kReportRowsPerPage * (pages - 1);
}

std::string reportTimeText(std::int64_t seconds)
{
    return "             " + formatLocalTime(seconds, "%Y-%m-%d  %X");
}

// Two pages in two copies come out as 0, 1, 0, 1 when collated and as 0, 0, 1, 1 otherwise. A copy
// count below 1 is taken as 1.
std::vector<int> reportPageOrder(int pages, const CopiesToDraw& copies)
{
    const int times = std::max(copies.count, 1);
    std::vector<int> order;
    order.reserve(std::size_t(std::max(pages, 0) * times));
    if (copies.collated) {
        for (int copy = 0; copy < times; ++copy)
            for (int page = 0; page < pages; ++page)
                order.push_back(page);
    } else {
        for (int page = 0; page < pages; ++page)
            order.insert(order.end(), std::size_t(times), page);
    }
    return order;
}

// The initialisers build on one another, records_ feeding pages_ and pages_ feeding order_, so the
// members must stay declared in that order. Clamping keeps a negative or too large count from
// reaching the page arithmetic.
ReportSheets::ReportSheets(PrintEngine& engine, const ResultCells& cells, int count, PrintClock clock,
                           const CopiesToDraw& copies)
    : engine_(engine), cells_(cells), records_(std::clamp(count, 0, kRecordSlots)), clock_(std::move(clock)),
      geometry_(reportGeometry(engine.pageWidthPt(), engine.pageHeightPt())), pages_(reportPageCount(records_)),
      order_(reportPageOrder(pages_, copies))
{}

bool ReportSheets::drawNextSheet()
{
    if (next_ >= order_.size())
        return false;
    // The first sheet goes on the page that is already open. The clock is read for each sheet, so
    // two copies of the same page can show different times.
    if (next_ > 0)
        engine_.nextPage();
    const int page = order_[next_++];
    drawPage(engine_, geometry_, cells_, page, pages_, reportRowsOnPage(records_, page), clock_());
    return true;
}

void printReportPages(PrintEngine& engine, const ResultCells& cells, int count, const PrintClock& clock,
                      const CopiesToDraw& copies)
{
    ReportSheets sheets(engine, cells, count, clock, copies);
    while (sheets.drawNextSheet()) {
    }
}

}   // namespace zepa
