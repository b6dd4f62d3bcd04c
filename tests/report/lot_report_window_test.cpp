// The archive window's serial column driven as a barcode scanner drives it, and
// both print previews (the window's report, the lot report) against the PDF
// that Print in the preview writes: the same pages.

#include "../archive/archive_fixture.h"
#include "../print/pdf_tools.h"
#include "app/lot_report_command.h"
#include "app/window_archive.h"
#include "app/zepa_dlg.h"
#include "archive/archive_upload.h"
#include "archive_store/results_archive.h"
#include "archive_window/archive_window.h"
#include "archive_window/test_table_model.h"
#include "archive_window/upload_table_model.h"
#include "files/remembered_folder.h"
#include "lot_fixture.h"
#include "model_testers.h"
#include "report/lot_report_reading.h"
#include "report/lot_report_text.h"
#include "scripted_prompts.h"
#include "ui/result_table_model.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace zepa;
using namespace zepa::test;

class LotReportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZEPA_ARCHIVE", archive.toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        QSettings().clear();
        auto opened = openForWriting(archive);
        ASSERT_TRUE(opened);
        const ResultSet first = lotFirstUpload();
        const std::optional<WiringReference> reference = WiringReference::ofTest(first.records[0], "test 001");
        UploadIdentity identity = identityFor("WO-7");
        identity.reference = *ArchivedReference::ofTest(first.records[0], "test 001");
        ASSERT_FALSE(opened->store(identity, contentOf(first, reference)).error);
        const StoreOutcome other =
            opened->store(identityFor("WO-8", 1797230000), contentOf(lotSecondUpload(), std::nullopt));
        ASSERT_FALSE(opened->setSerials(other.id, {{1, QStringLiteral("SN2")}}));
    }
    void TearDown() override
    {
        qunsetenv("ZEPA_ARCHIVE");
        qputenv("XDG_DATA_HOME", dataHome);
    }

    // The archive window of `window`, its uploads listed and the first one's tests shown.
    static ArchiveWindow* openArchiveWindow(CZepaDlg& window)
    {
        window.windowArchive().showArchiveWindow();
        testTableModels<ResultTableModel, UploadTableModel, TestTableModel>(window);
        auto* archiveWindow = window.findChild<ArchiveWindow*>();
        if (!archiveWindow || !QTest::qWaitFor([&] { return archiveWindow->testModel().rowCount() > 0; }, 20000))
            return nullptr;
        return archiveWindow;
    }

    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
};

// Types `text` where the keyboard's focus is, one key at a time ('\r' is Enter).
void typeAtFocus(QWidget& fallback, const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &fallback;
        if (c == QLatin1Char('\r'))
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClick(target, c.toLatin1());
    }
}

TEST_F(LotReportWindow, AScannerFillsTheSerialsInOrderAndAnotherLotsSerialIsWarnedAbout)
{
    CZepaDlg window;
    window.windowArchive().setLot(QStringLiteral("WO-7"));
    ArchiveWindow* archiveWindow = openArchiveWindow(window);
    ASSERT_TRUE(archiveWindow);
    QApplication::setActiveWindow(archiveWindow);
    QTableView& tests = archiveWindow->testView();
    // WO-8's upload was taken earlier: WO-7's is the first row, and its tests are shown.
    ASSERT_EQ(archiveWindow->model().upload(0).lot, QStringLiteral("WO-7"));
    tests.setFocus();
    ASSERT_EQ(tests.currentIndex().column(), int(TestTableModel::Serial));
    typeAtFocus(tests, QStringLiteral("SN1\rSN2\rSN1\r"));
    window.windowArchive().background().waitForIdle();
    const auto* status = archiveWindow->findChild<QLabel*>(QStringLiteral("archiveStatus"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return archiveWindow->testModel().index(2, TestTableModel::Note).data().toString()
                   == QStringLiteral("retest");
        },
        10000))
        << status->text().toStdString();
    EXPECT_EQ(
        sqlite3(archive, QStringLiteral("SELECT slot, serial FROM tests WHERE serial IS NOT NULL AND upload_id = 1")),
        "1|SN1\n2|SN2\n3|SN1");
    EXPECT_EQ(archiveWindow->testModel().index(1, TestTableModel::Note).data().toString(),
              QStringLiteral("also in lot WO-8"));
    EXPECT_FALSE(archiveWindow->testModel().index(1, TestTableModel::Note).data(Qt::DecorationRole).isNull());
    // The fourth test's editor waits for the next scan.
    EXPECT_EQ(tests.currentIndex().row(), 3);
    EXPECT_TRUE(tests.isPersistentEditorOpen(tests.currentIndex()) || QApplication::focusWidget() != &tests);
    if (const char* folder = std::getenv("ZEPA_SCREENSHOT_DIR"))
        archiveWindow->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/archive-serials.png"));
}

// The window notes "retest" where the lot report counts one: only tests that
// judge their cable count, so a serial also given to an empty slot, or to a
// test archived without a reference, makes no retest.
TEST_F(LotReportWindow, TheRetestNoteFollowsTheLotReportsCount)
{
    CZepaDlg window;
    ArchiveWindow* archiveWindow = openArchiveWindow(window);
    ASSERT_TRUE(archiveWindow);
    const TestTableModel& tests = archiveWindow->testModel();
    QAbstractItemModel& editable = *archiveWindow->testView().model();
    const auto showUpload = [&](int row) {
        const UploadSummary& upload = archiveWindow->model().upload(row);
        archiveWindow->view().selectionModel()->setCurrentIndex(archiveWindow->model().index(row, 0),
                                                                QItemSelectionModel::ClearAndSelect);
        return QTest::qWaitFor([&] { return tests.uploadId() == upload.id && tests.rowCount() == upload.tests; },
                               10000);
    };
    const auto retestsInLot = [&](const char* lot) {
        auto reader = openForWriting(archive);
        TestSelection selection;
        selection.lot = lot;
        return reader ? readLotReport(*reader, selection, 0).report.counts.retests : -1;
    };
    // WO-7 (checked against its test 1): tests 1 and 2 pass, test 7 is empty.
    // WO-8 (archived without a reference): test 1 already carries SN2.
    const struct {
        int uploadRow, test;
        const char* serial;
        const char* lot;
        const char* note;
        int retests;   // the lot report's
    } steps[] = {
        {0, 7, "SN7", "WO-7", "", 0},
        {0, 1, "SN7", "WO-7", "", 0},   // with the empty slot's serial: no retest
        {0, 2, "SN7", "WO-7", "retest", 1},
        {1, 2, "SN2", "WO-8", "", 0},   // neither test has a verdict
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.lot) + " test " + std::to_string(step.test));
        ASSERT_TRUE(showUpload(step.uploadRow));
        const QModelIndex note = tests.index(step.test - 1, TestTableModel::Note);
        ASSERT_TRUE(
            editable.setData(tests.index(step.test - 1, TestTableModel::Serial), QString::fromLatin1(step.serial)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return note.data().toString() != QStringLiteral("storing..."); }, 10000));
        EXPECT_EQ(note.data().toString().toStdString(), step.note);
        EXPECT_EQ(retestsInLot(step.lot), step.retests);
    }
}

// The preview's pages, drawn from its scene at `width` pixels across, in order.
std::vector<QImage> previewPages(QPrintPreviewDialog& preview, int width)
{
    auto* view = preview.findChild<QGraphicsView*>();
    if (!view || !view->scene())
        return {};
    std::vector<QGraphicsItem*> pages;
    for (QGraphicsItem* item : view->scene()->items())
        if (!item->parentItem())
            pages.push_back(item);
    std::sort(pages.begin(), pages.end(), [](const QGraphicsItem* a, const QGraphicsItem* b) {
        return a->sceneBoundingRect().top() < b->sceneBoundingRect().top();
    });
    std::vector<QImage> images;
    for (QGraphicsItem* page : pages) {
        // A page item's bounds hold a border for its shadow round the paper, a
        // 25th of the paper's longer side on every edge.
        const QRectF bounds = page->boundingRect();
        const double border = std::max(bounds.width(), bounds.height()) / 27;
        const QRectF paper = page->mapRectToScene(bounds.adjusted(border, border, -border, -border));
        QImage image(width, int(std::lround(width * paper.height() / paper.width())), QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        view->scene()->render(&painter, QRectF(image.rect()), paper);
        painter.end();
        images.push_back(image);
    }
    return images;
}

// Which cells of a 24 x 34 grid hold any ink: the page's layout at a glance.
// Thin rules and glyphs come out a pixel wider in one renderer than in the
// other, which changes how much ink a cell holds but hardly whether it holds any.
std::vector<bool> inkedCells(const QImage& page)
{
    const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    constexpr int kColumns = 24, kRows = 34;
    std::vector<int> ink(kColumns * kRows, 0), pixels(kColumns * kRows, 0);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            const int cell = (y * kRows / gray.height()) * kColumns + x * kColumns / gray.width();
            ink[cell] += line[x] < 160;
            ++pixels[cell];
        }
    }
    std::vector<bool> inked(ink.size());
    for (std::size_t i = 0; i < ink.size(); ++i)
        inked[i] = ink[i] * 100 > pixels[i];   // more than 1 % of the cell
    return inked;
}

// The share of cells inked on one page and blank on the other.
double layoutDifference(const QImage& a, const QImage& b)
{
    const std::vector<bool> x = inkedCells(a), y = inkedCells(b);
    int differing = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        differing += x[i] != y[i];
    return double(differing) / double(x.size());
}

// Compares the preview's pages with those of the PDF its Print writes; empty when they agree.
std::string previewAgainstPrintedPdf(QPrintPreviewDialog& preview, const std::string& pdf)
{
    auto* widget = preview.findChild<QPrintPreviewWidget*>();
    if (!widget)
        return "no preview widget";
    widget->updatePreview();
    const std::vector<QImage> shown = previewPages(preview, 400);
    if (shown.empty() || int(shown.size()) != widget->pageCount())
        return "the preview shows " + std::to_string(shown.size()) + " pages of " + std::to_string(widget->pageCount());
    // Print from the preview, into a PDF file.
    preview.printer()->setOutputFormat(QPrinter::PdfFormat);
    preview.printer()->setOutputFileName(QString::fromStdString(pdf));
    widget->print();
    if (pdfPageCount(pdf) != int(shown.size()))
        return "the PDF has " + std::to_string(pdfPageCount(pdf)) + " pages, the preview "
               + std::to_string(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string png = pdf + "-page-" + std::to_string(i + 1);
        const std::string page = std::to_string(i + 1);
        runCommand("pdftoppm -png -singlefile -gray -scale-to-x 400 -scale-to-y " + std::to_string(shown[i].height())
                   + " -f " + page + " -l " + page + " " + shellQuoted(pdf) + " " + shellQuoted(png));
        const QImage printed(QString::fromStdString(png + ".png"));
        if (printed.isNull())
            return "pdftoppm drew no page " + page;
        shown[i].save(QString::fromStdString(pdf + "-preview-" + page + ".png"));
        const double difference = layoutDifference(shown[i], printed);
        // The same page differs in 2 % of its cells at most, two pages of one report in 20 % or more.
        if (difference > 0.05)
            return "page " + page + " differs from the PDF's in " + std::to_string(difference * 100)
                   + " % of its cells";
    }
    return {};
}

TEST_F(LotReportWindow, ThePreviewsShowThePagesThatArePrinted)
{
    CZepaDlg window;
    // The window's own report: Ctrl+Shift+P beside Print.
    window.showResults(lotFirstUpload());
    window.show();
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    auto* preview = window.findChild<QPrintPreviewDialog*>(QStringLiteral("printPreview"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(previewAgainstPrintedPdf(*preview, outputPath("window-report-from-preview.pdf")), "");
    preview->close();

    // The lot report from the archive window.
    ArchiveWindow* archiveWindow = openArchiveWindow(window);
    ASSERT_TRUE(archiveWindow);
    QApplication::setActiveWindow(archiveWindow);
    QTest::keyClick(archiveWindow, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return archiveWindow->findChild<QPrintPreviewDialog*>(QStringLiteral("printPreview")); }, 20000));
    preview = archiveWindow->findChild<QPrintPreviewDialog*>(QStringLiteral("printPreview"));
    const std::string pdf = outputPath("lot-report-from-preview.pdf");
    if (const char* folder = std::getenv("ZEPA_SCREENSHOT_DIR")) {
        preview->resize(900, 700);
        preview->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/lot-report-preview.png"));
    }
    EXPECT_EQ(previewAgainstPrintedPdf(*preview, pdf), "");
    EXPECT_NE(pdfPageText(pdf, 1).find("Lot report: WO-7"), std::string::npos);
    preview->close();
}

// Print offers a PDF file in the lot's name in the remembered folder, and says where it went.
TEST_F(LotReportWindow, PrintingToAFileOffersTheLotsNameAndSaysWhereItWent)
{
    ScriptedPrompts prompts;
    const QString folder = dir.filePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    rememberFolderOf(folder + QStringLiteral("/earlier.tsi"));
    CZepaDlg window;
    window.show();
    ArchiveWindow* archiveWindow = openArchiveWindow(window);
    ASSERT_TRUE(archiveWindow);
    QApplication::setActiveWindow(archiveWindow);
    prompts.printerAnswer = true;
    QTest::keyClick(archiveWindow, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.isEmpty(); }, 20000));
    const QString expected = QDir(folder).filePath(QStringLiteral("WO-7.pdf"));
    EXPECT_EQ(prompts.offeredFile, expected);
    EXPECT_EQ(prompts.messages.last(),
              QStringLiteral("The lot report is saved as ") + QDir::toNativeSeparators(expected));
    EXPECT_NE(pdfPageText(expected.toStdString(), 1).find("Lot report: WO-7"), std::string::npos);
}

// The threads of this process, as the system counts them.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class LotReportThreads : public LotReportWindow {
protected:
    // A lot of 10,000 tests, newer than the others: the archive window's first row.
    void SetUp() override
    {
        LotReportWindow::SetUp();
        auto opened = openForWriting(archive);
        ASSERT_TRUE(opened);
        for (int i = 0; i < 100; ++i)
            ASSERT_FALSE(
                opened->store(identityFor("WO-BIG", 1797240000 + i), contentOf(variantSet(100, i), std::nullopt))
                    .error);
    }

    // Asks for the first row's lot report, as Ctrl+P does (the print dialog is cancelled).
    static void askForTheReport(ArchiveWindow& archiveWindow)
    {
        ASSERT_EQ(archiveWindow.model().upload(0).lot, QStringLiteral("WO-BIG"));
        QApplication::setActiveWindow(&archiveWindow);
        QTest::keyClick(&archiveWindow, Qt::Key_P, Qt::ControlModifier);
    }
};

// The report is read and made on the archive's thread: no thread of its own
// comes and goes (one that outlived its window was never deleted).
TEST_F(LotReportThreads, ALargeLotsReportStartsNoThreadOfItsOwn)
{
    ScriptedPrompts prompts;
    CZepaDlg window;
    window.show();
    ArchiveWindow* archiveWindow = openArchiveWindow(window);
    ASSERT_TRUE(archiveWindow);
    window.windowArchive().background().waitForIdle();
    QApplication::processEvents();
    bool ready = false;
    QObject::connect(window.findChild<LotReportCommand*>(), &LotReportCommand::reportReady, [&] { ready = true; });
    const int threads = threadCount();
    int most = threads;
    askForTheReport(*archiveWindow);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            most = std::max(most, threadCount());
            return ready;
        },
        20000));
    EXPECT_EQ(most, threads);
}

// A window closed while its lot report is being made goes with everything it
// started, and nothing reaches it afterwards.
TEST_F(LotReportThreads, AWindowClosedWhileItsLotReportIsMadeLeavesNoThreadRunning)
{
    ScriptedPrompts prompts;
    // Whatever Qt starts once for a window and keeps is there before the count.
    {
        CZepaDlg window;
        window.show();
        ASSERT_TRUE(openArchiveWindow(window));
    }
    const int before = threadCount();
    {
        CZepaDlg window;
        window.show();
        ArchiveWindow* archiveWindow = openArchiveWindow(window);
        ASSERT_TRUE(archiveWindow);
        askForTheReport(*archiveWindow);
    }
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() <= before; }, 10000)) << threadCount() << " > " << before;
    EXPECT_EQ(prompts.printDialogs, 0);
}

TEST(LotReportFileName, TheLotsNameMadeSafeForAnyFileSystem)
{
    const struct {
        const char* lot;
        const char* name;
    } cases[] = {{"WO-7", "WO-7.pdf"},
                 {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.pdf"},
                 {"line\nbreak", "line_break.pdf"},
                 {" .hidden. ", "hidden.pdf"},
                 {"..", "lot-report.pdf"},
                 {"", "lot-report.pdf"},
                 {"con", "lot con.pdf"},
                 {"LPT1.x", "lot LPT1.x.pdf"},
                 {"COMPANY", "COMPANY.pdf"},
                 {"Bürste", "Bürste.pdf"}};
    for (const auto& c : cases)
        EXPECT_EQ(lotReportFileName(c.lot, ".pdf"), c.name) << c.lot;
}

}   // namespace
