// CPrintRX on real Qt printing: the printer it obtains, its fonts, its page
// size in points, where its texts land on a real PDF page, and the whole report
// printed to a PDF read back with poppler-utils.

#include "scripted_prompts.h"
#include "pdf_tools.h"

#include "files/clock.h"
#include "print/print_rx.h"
#include "print/printed_report.h"
#include "results/result_list.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <filesystem>

namespace zepa {
namespace {

namespace fs = std::filesystem;
using test::outputPath;
using test::ScriptedPrompts;

constexpr double kBorderPt = 12.0;   // the PDF target's printable area starts 12 points in

TEST(PrintRx, PdfTargetIsA4At600DpiWithTheDefaultFonts)
{
    const std::string pdf = outputPath("empty-page.pdf");
    CPrintRX engine;
    ASSERT_EQ(engine.startPrintingToPdf(QString::fromStdString(pdf)), 0);
    EXPECT_EQ(engine.dpi().x, 600);
    EXPECT_EQ(engine.dpi().y, 600);
    EXPECT_EQ(engine.copies(), 1);

    struct Style {
        int style;
        int pixels;
        int weight;
    };
    for (const Style s : {Style{FONT_NORMAL, 83, 400}, Style{FONT_HEAVY, 83, 900}, Style{FONT_LARGE, 208, 400},
                          Style{FONT_LARGE_HEAVY, 208, 900}}) {
        const QFont* font = engine.font(0, s.style);
        ASSERT_NE(font, nullptr) << s.style;
        EXPECT_EQ(font->family(), QStringLiteral("Arial")) << s.style;
        EXPECT_EQ(font->pixelSize(), s.pixels) << s.style;
        EXPECT_EQ(font->weight(), s.weight) << s.style;
        EXPECT_TRUE(font->fixedPitch()) << s.style;
    }
    EXPECT_EQ(engine.selectedFont(), *engine.font(0, FONT_NORMAL));
    EXPECT_EQ(engine.font(1, FONT_NORMAL), nullptr);

    ASSERT_EQ(engine.beginDocument(), 0);
    // A4 less the border: 571 x 818 points, the worked page of the report.
    EXPECT_EQ(engine.pageWidthPt(), 571);
    EXPECT_EQ(engine.pageHeightPt(), 818);
    EXPECT_EQ(engine.beginPage(), 0);
    EXPECT_GT(engine.finishPage(), 0);
    EXPECT_EQ(engine.finishDocument(), 0);
    EXPECT_EQ(test::pdfPageCount(pdf), 1);
    EXPECT_EQ(test::pdfPageSize(pdf), "595 x 842 pts (A4)");
}

TEST(PrintRx, UnknownPrinterOrUnwritablePdfRecordsError8)
{
    ScriptedPrompts prompts;
    CPrintRX engine;
    EXPECT_EQ(engine.startPrinting(std::string("zepa-no-such-printer"), 2), -1);
    EXPECT_EQ(engine.lastError(), kNoPrinterForDevice);
    EXPECT_FALSE(engine.hasPrinter());
    EXPECT_EQ(prompts.printDialogs, 0);

    CPrintRX pdfEngine;
    EXPECT_EQ(pdfEngine.startPrintingToPdf(QStringLiteral("/no-such-folder/out.pdf")), -1);
    EXPECT_EQ(pdfEngine.lastError(), kNoPrinterForDevice);
    EXPECT_FALSE(pdfEngine.hasPrinter());
}

TEST(PrintRx, CancelledDialogLeavesNoPrinterAndNoFonts)
{
    ScriptedPrompts prompts;
    prompts.printerAnswer = false;
    CPrintRX engine;
    EXPECT_EQ(engine.startPrinting(std::nullopt, 1), -1);
    EXPECT_EQ(prompts.printDialogs, 1);
    EXPECT_EQ(engine.lastError(), 0);
    EXPECT_FALSE(engine.hasPrinter());
    EXPECT_EQ(engine.font(0, FONT_NORMAL), nullptr);
    // Nothing to print on: the document and its first page are refused.
    EXPECT_EQ(engine.beginDocument(), -1);
    EXPECT_EQ(engine.beginPage(), -1);
    EXPECT_EQ(engine.lastError(), kPageRefused);
}

TEST(PrintRx, DialogGivesThePrinterAndItsCopyCount)
{
    ScriptedPrompts prompts;
    prompts.printerAnswer = true;
    prompts.pdfFile = QString::fromStdString(outputPath("dialog.pdf"));
    prompts.chosenCopies = 3;
    CPrintRX engine;
    ASSERT_EQ(engine.startPrinting(std::nullopt, 1), 0);
    EXPECT_EQ(engine.copies(), 3);
    ASSERT_NE(engine.font(0, FONT_NORMAL), nullptr);
    EXPECT_EQ(engine.font(0, FONT_NORMAL)->pixelSize(), 83);
}

TEST(PrintRx, EleventhFamilyIsRefusedAndTheFirstStaysUsable)
{
    CPrintRX engine;
    ASSERT_EQ(engine.startPrintingToPdf(QString::fromStdString(outputPath("families.pdf"))), 0);
    for (int slot = 1; slot < 10; ++slot) {
        FontDescription d = defaultFontDescription(600);
        d.faceName = "Courier";
        d.italic = slot % 2 == 0;
        ASSERT_EQ(engine.addFontFamily(d), 0) << slot;
    }
    EXPECT_EQ(engine.addFontFamily(defaultFontDescription(600)), -1);
    engine.selectFont(9, FONT_LARGE_HEAVY);
    EXPECT_EQ(engine.selectedFont().family(), QStringLiteral("Courier"));
    EXPECT_EQ(engine.selectedFont().pixelSize(), 208);
    engine.selectFont(0, FONT_NORMAL);
    EXPECT_EQ(engine.selectedFont(), *engine.font(0, FONT_NORMAL));
}

// Where boxed texts land on a real page, read back from the PDF's word boxes.
TEST(PrintRx, BoxedTextsLandWhereThePlacementSays)
{
    const std::string pdf = outputPath("placement.pdf");
    CPrintRX engine;
    ASSERT_EQ(engine.startPrintingToPdf(QString::fromStdString(pdf)), 0);
    ASSERT_EQ(engine.beginDocument(), 0);
    engine.beginPage();
    engine.drawBoxText("Lefty", {100, 100, 300, 140}, 0);
    engine.drawBoxText("Righty", {100, 200, 300, 240}, TEXT_RIGHT);
    engine.drawBoxText("Centry", {100, 300, 300, 340}, TEXT_HCENTER | TEXT_VCENTER);
    engine.drawBoxText("Wideeeeeeeeeeeeeeeeeeeeeeee", {100, 400, 110, 440}, TEXT_HCENTER);
    engine.drawLine(20, 70, 551, 70, LinePen{3, 0});
    engine.finishPage();
    engine.finishDocument();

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

TEST_F(PrintRxReport, SixResultsMakeTwoPagesOfPdf)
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

    const std::string pdf = outputPath("report-6.pdf");
    CPrintRX engine;
    ASSERT_EQ(engine.startPrintingToPdf(QString::fromStdString(pdf)), 0);
    ASSERT_EQ(printReportPages(engine, list, set.count), 0);

    ASSERT_EQ(test::pdfPageCount(pdf), 2);
    EXPECT_EQ(test::pdfPageSize(pdf), "595 x 842 pts (A4)");
    const std::string fixedTexts[] = {"ZEPA-k Series Report", "DevName: ZEPA-k Series", "DevNO:", "DevID:",
                                      "Note:", "ID", "Pin State", "TestNO:", "2026-12-14", "10:09:42"};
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

    const std::string png = outputPath("report-6-page1");
    ASSERT_TRUE(test::renderPdfPage(pdf, 1, png));
    EXPECT_GT(fs::file_size(png + ".png"), 10000u);
}

}  // namespace
}  // namespace zepa
