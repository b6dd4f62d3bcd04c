// CPrintRX on real Qt paint devices: its fonts and page size in points on a
// PDF and on an image, what it reports when the device refuses, where its texts
// land on a real PDF page, and the whole report printed to a PDF read back with
// poppler-utils.

#include "pdf_tools.h"

#include "print/print_rx.h"
#include "print/printed_report.h"
#include "print/report_printing.h"
#include "results/clock.h"
#include "results/result_list.h"

#include <QFontInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QRectF>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

namespace zepa {
namespace {

using test::outputPath;

constexpr double kBorderPt = 12.0;   // the PDF target's printable area starts 12 points in

// The fonts a PDF embeds, by name without the subset prefix (pdffonts).
std::set<std::string> pdfFontNames(const std::string& pdf)
{
    const std::string listing = test::runCommand("pdffonts " + test::shellQuoted(pdf) + " 2>/dev/null").out;
    std::set<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
    }
    while (std::getline(lines, line)) {
        std::string name = line.substr(0, line.find(' '));
        if (const auto plus = name.find('+'); plus != std::string::npos)
            name = name.substr(plus + 1);
        if (!name.empty())
            names.insert(name);
    }
    return names;
}

// One page drawn by pdftoppm at 2 pixels per point without smoothing, so a
// 3-pixel rule of the 600 dpi printer (0.36 point) still shows as dark pixels.
// Places are in points from the printable area's top-left corner.
class PagePicture {
public:
    PagePicture(const std::string& pdf, int page)
    {
        const std::string png = outputPath("picture-" + std::to_string(page));
        const std::string p = std::to_string(page);
        test::runCommand("pdftoppm -png -gray -singlefile -aa no -aaVector no -r 144 -f " + p + " -l " + p + " "
                         + test::shellQuoted(pdf) + " " + test::shellQuoted(png));
        image_ = QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_Grayscale8);
    }
    bool isNull() const { return image_.isNull(); }

    // Centres of the dark runs met going down the column x, from y `from` to `to`.
    std::vector<double> darkRunsDown(double x, double from, double to) const
    {
        return runs([&](int i) { return dark(pixel(x), i); }, pixel(from), pixel(to));
    }
    // Centres of the dark runs met going across the row y, from x `from` to `to`.
    std::vector<double> darkRunsAcross(double y, double from, double to) const
    {
        return runs([&](int i) { return dark(i, pixel(y)); }, pixel(from), pixel(to));
    }
    // The smallest rectangle holding every dark pixel of `area`; empty when there is none.
    QRectF inkBox(const QRectF& area) const
    {
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        for (int y = pixel(area.top()); y <= pixel(area.bottom()); ++y) {
            for (int x = pixel(area.left()); x <= pixel(area.right()); ++x) {
                if (dark(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (left > right)
            return {};
        return QRectF(QPointF(point(left), point(top)), QPointF(point(right), point(bottom)));
    }

private:
    static int pixel(double pt) { return int(std::lround((pt + kBorderPt) * 2)); }
    static double point(int pixel) { return pixel / 2.0 - kBorderPt; }
    bool dark(int x, int y) const { return image_.valid(x, y) && qGray(image_.pixel(x, y)) < 128; }
    template <typename Dark>
    std::vector<double> runs(Dark isDark, int from, int to) const
    {
        std::vector<double> centres;
        for (int i = from; i <= to; ++i) {
            if (!isDark(i))
                continue;
            const int start = i;
            while (i + 1 <= to && isDark(i + 1))
                ++i;
            centres.push_back((point(start) + point(i)) / 2);
        }
        return centres;
    }

    QImage image_;
};

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what << ": " << testing::PrintToString(actual);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 0.75) << what << ", item " << i;
}

// The PDF zepa-cli prints: A4 at 600 dpi with a 12-point border.
void setUpCliPdf(QPdfWriter& writer)
{
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kBorderPt, kBorderPt, kBorderPt, kBorderPt), QPageLayout::Point));
}

struct FontCase {
    FontStyle style;
    int pixels;
};

void expectReportFonts(const CPrintRX& engine, const std::vector<FontCase>& cases)
{
    for (const FontCase& c : cases) {
        const QFont& font = engine.font(c.style);
        // "Arial" is asked for; the printer draws with the face that stands in for it.
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans")) << c.style;
        EXPECT_EQ(font.pixelSize(), c.pixels) << c.style;
        EXPECT_EQ(font.weight(), QFont::Normal) << c.style;
        EXPECT_TRUE(font.fixedPitch()) << c.style;
    }
}

TEST(PrintRx, PdfPageIsTheWorkedPageWithTenAndTwentyFivePointFonts)
{
    const std::string pdf = outputPath("empty-page.pdf");
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        setUpCliPdf(writer);
        CPrintRX engine(writer);
        EXPECT_EQ(engine.dpi().x, 600);
        EXPECT_EQ(engine.dpi().y, 600);
        expectReportFonts(engine, {{FONT_NORMAL, 83}, {FONT_LARGE, 208}});
        EXPECT_EQ(engine.selectedFont(), engine.font(FONT_NORMAL));
        // A4 less the border: 571 x 818 points, the worked page of the report.
        EXPECT_EQ(engine.pageWidthPt(), 571);
        EXPECT_EQ(engine.pageHeightPt(), 818);
        engine.selectFont(FONT_LARGE);
        EXPECT_EQ(engine.selectedFont(), engine.font(FONT_LARGE));
        EXPECT_EQ(engine.finish(), std::nullopt);
    }
    EXPECT_EQ(test::pdfPageCount(pdf), 1);
    EXPECT_EQ(test::pdfPageSize(pdf), "595 x 842 pts (A4)");
}

// Any paint device: an image of 300 dots per inch gets fonts and points of its own.
TEST(PrintRx, AnImageIsAOnePageDevice)
{
    QImage image(1000, 1500, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);   // 300 dpi
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    CPrintRX engine(image);
    EXPECT_EQ(engine.dpi().x, 300);
    expectReportFonts(engine, {{FONT_NORMAL, 42}, {FONT_LARGE, 104}});
    EXPECT_EQ(engine.pageWidthPt(), 240);
    EXPECT_EQ(engine.pageHeightPt(), 360);
    engine.drawLine(0, 36, 240, 36, LinePen{3, 0});
    EXPECT_EQ(qGray(image.pixel(500, 150)), 0);
    // There is no second page to go on to.
    engine.nextPage();
    EXPECT_EQ(engine.finish(), PrintError::PageRefused);
}

TEST(PrintRx, APrinterThatRefusesTheDocumentIsReported)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(outputPath("no-such-folder") + "/out.pdf"));
    CPrintRX engine(printer);
    engine.drawBoxText("nothing", {0, 0, 100, 20}, 0);
    EXPECT_EQ(engine.finish(), PrintError::DocumentRefused);
}

TEST(PrintRx, APdfThatCannotBeCreatedSaysWhy)
{
    ResultTable list;
    ResultSet set{};
    set.count = 1;
    fillResultList(list, set);
    const QString path = QString::fromStdString(outputPath("no-such-folder") + "/out.pdf");
    const std::optional<PrintFailure> failure = printReportToPdf(path, list, 1, nowSeconds);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->error, PrintError::CannotWriteFile);
    EXPECT_EQ(printFailedCliMessage(*failure), "Cannot write " + path.toStdString() + ": No such file or directory");
    EXPECT_EQ(printFailedMessage(*failure),
              QStringLiteral("\n     Print failed!     \n     %1: No such file or directory     \n").arg(path));
}

// Where boxed texts land on a real page, read back from the PDF's word boxes.
TEST(PrintRx, BoxedTextsLandWhereThePlacementSays)
{
    const std::string pdf = outputPath("placement.pdf");
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        setUpCliPdf(writer);
        CPrintRX engine(writer);
        engine.drawBoxText("Lefty", {100, 100, 300, 140}, 0);
        engine.drawBoxText("Righty", {100, 200, 300, 240}, TEXT_RIGHT);
        engine.drawBoxText("Centry", {100, 300, 300, 340}, TEXT_HCENTER | TEXT_VCENTER);
        engine.drawBoxText("Wideeeeeeeeeeeeeeeeeeeeeeee", {100, 400, 110, 440}, TEXT_HCENTER);
        engine.drawLine(20, 70, 551, 70, LinePen{3, 0});
        ASSERT_EQ(engine.finish(), std::nullopt);
    }

    std::map<std::string, test::WordBox> words;
    for (const auto& [text, box] : test::pdfWords(pdf, 1))
        words[text] = box;
    ASSERT_EQ(words.size(), 4u) << test::pdfPageText(pdf, 1);
    const double b = kBorderPt;
    const double tolerance = 0.6;   // a pixel at 600 dpi is 0.12 pt; glyph boxes add a little
    EXPECT_NEAR(words["Lefty"].xMin, b + 100, tolerance);
    EXPECT_NEAR(words["Righty"].xMax, b + 300, tolerance);
    EXPECT_NEAR((words["Centry"].xMin + words["Centry"].xMax) / 2, b + 200, tolerance);
    EXPECT_NEAR((words["Centry"].yMin + words["Centry"].yMax) / 2, b + 320, 1.5);
    EXPECT_NEAR(words["Wideeeeeeeeeeeeeeeeeeeeeeee"].xMin, b + 100, tolerance);
    // The text's top is at the box's top: the word box starts at or just below it.
    EXPECT_GE(words["Lefty"].yMin, b + 100 - tolerance);
    EXPECT_LT(words["Lefty"].yMin, b + 104);
}

class FixedClock : public ::testing::Test {
protected:
    void SetUp() override { setFixedTime(1797242982); }   // 2026-12-14 10:09:42 UTC
    void TearDown() override { setFixedTime(std::nullopt); }
};

using PrintRxReport = FixedClock;

// Six straight cables of 2 to 7 pins, ground lines apart, printed to `pdf`.
void printSixResults(const std::string& pdf)
{
    ResultSet set{};
    set.count = 6;
    for (int r = 0; r < 6; ++r) {
        set.records[r].pinCount = std::uint8_t(2 + r);
        for (int pin = 0; pin < 2 + r; ++pin)
            set.records[r].groups[pin].linkMap[0] = std::uint8_t(1u << pin);
    }
    ResultTable list;
    fillResultList(list, set);
    ASSERT_EQ(printReportToPdf(QString::fromStdString(pdf), list, set.count, nowSeconds), std::nullopt);
}

TEST_F(PrintRxReport, SixResultsMakeTwoPagesOfPdf)
{
    const std::string pdf = outputPath("report-6.pdf");
    printSixResults(pdf);

    ASSERT_EQ(test::pdfPageCount(pdf), 2);
    EXPECT_EQ(test::pdfPageSize(pdf), "595 x 842 pts (A4)");
    const std::string fixedTexts[] = {"ZEPA-k Series Report",
                                      "DevName: ZEPA-k Series",
                                      "DevNO:",
                                      "DevID:",
                                      "Note:",
                                      "ID",
                                      "Pin State",
                                      "TestNO:",
                                      "2026-12-14",
                                      "10:09:42"};
    const std::string page1 = test::pdfPageText(pdf, 1);
    const std::string page2 = test::pdfPageText(pdf, 2);
    for (const std::string& text : fixedTexts) {
        EXPECT_NE(page1.find(text), std::string::npos) << text << "\n" << page1;
        EXPECT_NE(page2.find(text), std::string::npos) << text << "\n" << page2;
    }
    for (const char* text : {"001", "(02pin)", "005", "(06pin)", "A06-B06", "Page 1/2"})
        EXPECT_NE(page1.find(text), std::string::npos) << text << "\n" << page1;
    for (const char* text : {"006", "(07pin)", "A07-B07", "Page 2/2"})
        EXPECT_NE(page2.find(text), std::string::npos) << text << "\n" << page2;
    EXPECT_EQ(page1.find("006"), std::string::npos);
    EXPECT_EQ(page2.find("001"), std::string::npos);

    // Every text of the report in the face the printer resolves for "Arial".
    EXPECT_EQ(pdfFontNames(pdf), std::set<std::string>{"LiberationSans"});
}

// The rules of the worked page (printable area 571 x 818 points): y_0 ... y_35.
constexpr int kRuleY[36] = {70,  90,  111, 131, 152, 172, 193, 213, 234, 254, 275, 295, 316, 336, 357, 377, 398, 418,
                            439, 459, 480, 500, 521, 541, 562, 582, 603, 623, 644, 664, 685, 705, 726, 746, 767, 787};

std::vector<double> firstRules(int count)
{
    return {std::begin(kRuleY), std::begin(kRuleY) + count};
}

TEST_F(PrintRxReport, PagePicturesHaveTheRulesAndTextsWhereTheLayoutPutsThem)
{
    const std::string pdf = outputPath("report-6-picture.pdf");
    printSixResults(pdf);
    const PagePicture full(pdf, 1);
    const PagePicture last(pdf, 2);
    ASSERT_FALSE(full.isNull());
    ASSERT_FALSE(last.isNull());

    // Near the right edge nothing but the horizontal rules crosses: 36 on a full
    // page, 12 (y_0 to y_11) on the last page's one result.
    expectNear(full.darkRunsDown(548, 60, 830), firstRules(36), "rules of page 1");
    expectNear(last.darkRunsDown(548, 60, 830), firstRules(12), "rules of page 2");

    // Across an empty record row (line 2 of the first result): the frame and the
    // column rules only. Across the note band: the frame and the middle rule.
    expectNear(full.darkRunsAcross(203, 0, 571), {20, 60, 110, 551}, "empty record row");
    expectNear(full.darkRunsAcross(121, 50, 571), {285, 551}, "note band right of its text");

    // Title: 25 points, centred between the frame's sides above the table.
    const QRectF title = full.inkBox({20, 20, 531, 40});
    EXPECT_NEAR(title.center().x(), 285.5, 1.5);
    EXPECT_GT(title.height(), 17);
    EXPECT_LT(title.bottom(), 60);
    // First result's cells, centred in ID (21..60) and Pin (61..110) of band y_4..y_5;
    // its wiring text starts two blanks into the box from x = 115.
    const QRectF id = full.inkBox({22, 153, 37, 18});
    EXPECT_NEAR(id.center().x(), 40.5, 1.5);
    EXPECT_NEAR(id.center().y(), 162, 2);
    EXPECT_NEAR(full.inkBox({62, 153, 47, 18}).center().x(), 85.5, 1.5);
    EXPECT_NEAR(full.inkBox({116, 153, 434, 18}).left(), 120.5, 1.5);
    // Footer: right-aligned on R = 551 less its four trailing blanks, below y_35
    // on page 1 and below y_11 on page 2.
    const QRectF footer = full.inkBox({111, 788, 439, 19});
    EXPECT_NEAR(footer.right(), 540, 2);
    EXPECT_NEAR(last.inkBox({111, 296, 439, 19}).right(), 540, 2);
    // Nothing is drawn outside the frame's width, or below the footer.
    const QRectF everything = full.inkBox({-12, -12, 595, 842});
    EXPECT_NEAR(everything.left(), 20, 1);
    EXPECT_NEAR(everything.right(), 551, 1);
    EXPECT_LT(everything.bottom(), 807);
    EXPECT_TRUE(last.inkBox({-12, 316, 595, 514}).isEmpty());
}

}   // namespace
}   // namespace zepa
