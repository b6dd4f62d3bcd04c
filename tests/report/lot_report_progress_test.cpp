// A lot report of hundreds of pages printed and previewed from the archive
// window: the event loop keeps turning while its pages are painted, a progress
// bar with Cancel comes up, Cancel leaves no file (and closes the preview), and
// the PDF printed a page at a time reads as one printed in one go.

#include "../archive/archive_fixture.h"
#include "../print/pdf_tools.h"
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
#include "report/lot_report_printing.h"
#include "report/lot_report_reading.h"
#include "scripted_prompts.h"
#include "ui/result_table_model.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace {

using namespace zepa;
using namespace zepa::test;

class LotReportProgress : public ::testing::Test {
protected:
    explicit LotReportProgress(int uploads = 10) : uploads_(uploads) {}

    void SetUp() override
    {
        qputenv("ZEPA_ARCHIVE", archive.toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        QSettings().clear();
        ASSERT_TRUE(QDir().mkpath(folder));
        rememberFolderOf(folder + QStringLiteral("/earlier.tsi"));
        // Full testers of open cables against the good sample in test 1: every
        // other test a failed one with its picture (one miswired each, so that
        // no two uploads are the same set).
        auto opened = openForWriting(archive);
        ASSERT_TRUE(opened);
        for (int i = 0; i < uploads_; ++i) {
            ResultSet set{};
            set.count = kRecordSlots;
            for (ResultRecord& record : set.records)
                record = lotOpen();
            set.records[0] = lotGood();
            set.records[1 + i] = lotMiswired();
            UploadIdentity identity = identityFor("WO-BIG", 1797230000 + i * 60);
            identity.reference = *ArchivedReference::ofTest(set.records[0], "test 001");
            const StoreOutcome stored =
                opened->store(identity, contentOf(set, WiringReference::ofTest(set.records[0], "test 001")));
            ASSERT_FALSE(stored.error);
            ASSERT_FALSE(stored.alreadyArchived);
        }
    }
    void TearDown() override
    {
        qunsetenv("ZEPA_ARCHIVE");
        qputenv("XDG_DATA_HOME", dataHome);
    }

    // Ctrl+P in the archive window of `window`, the print dialog answered with the offered PDF file.
    bool printFromArchiveWindow(CZepaDlg& window)
    {
        prompts.printerAnswer = true;
        return pressInArchiveWindow(window, Qt::ControlModifier);
    }

    // The archive window of `window` showing the big lot, and Ctrl+`modifiers`+P in it.
    bool pressInArchiveWindow(CZepaDlg& window, Qt::KeyboardModifiers modifiers)
    {
        window.windowArchive().setLot(QStringLiteral("WO-BIG"));
        window.windowArchive().showArchiveWindow();
        testTableModels<ResultTableModel, UploadTableModel, TestTableModel>(window);
        archiveWindow = window.findChild<ArchiveWindow*>();
        if (!archiveWindow || !QTest::qWaitFor([&] { return archiveWindow->testModel().rowCount() > 0; }, 20000))
            return false;
        QApplication::setActiveWindow(archiveWindow);
        QTest::keyClick(archiveWindow, Qt::Key_P, modifiers);
        return true;
    }

    QProgressDialog* progress() const
    {
        return archiveWindow ? archiveWindow->findChild<QProgressDialog*>(QStringLiteral("printProgress")) : nullptr;
    }
    QPrintPreviewDialog* preview() const
    {
        return archiveWindow ? archiveWindow->findChild<QPrintPreviewDialog*>(QStringLiteral("printPreview")) : nullptr;
    }

    int uploads_;
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
    QString folder = dir.filePath(QStringLiteral("reports"));
    QString pdf = QDir(folder).filePath(QStringLiteral("WO-BIG.pdf"));
    ScriptedPrompts prompts;
    ArchiveWindow* archiveWindow = nullptr;
};

// The whole document's text, the minute the report was made left out.
std::string pdfTextWithoutMadeAt(const std::string& file)
{
    const std::string text = runCommand("pdftotext -layout " + shellQuoted(file) + " - 2>/dev/null").out;
    return std::regex_replace(text, std::regex("report made \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"), "report made");
}

TEST_F(LotReportProgress, CancelStopsThePrintAndLeavesNoFile)
{
    CZepaDlg window;
    window.show();
    ASSERT_TRUE(printFromArchiveWindow(window));
    // A timer of the window's thread ticks while the pages are painted.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks += progress() && progress()->isVisible(); });
    ticker.start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress() && progress()->isVisible() && ticks > 1; }, 30000))
        << prompts.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(progress()->value(), progress()->maximum());
    if (const char* shots = std::getenv("ZEPA_SCREENSHOT_DIR"))
        progress()->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/lot-report-progress.png"));
    auto* cancel = progress()->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.isEmpty(); }, 30000));
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Printing the lot report was cancelled: %1 was not written.")
                                           .arg(QDir::toNativeSeparators(pdf)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !progress(); }, 5000));
    // Neither the report nor the file it was being written to.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(LotReportProgress, APrintLeftToRunGivesTheSamePdfAsOnePaintedInOneGo)
{
    CZepaDlg window;
    window.show();
    ASSERT_TRUE(printFromArchiveWindow(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.isEmpty(); }, 60000));
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("The lot report is saved as ") + QDir::toNativeSeparators(pdf));

    const auto opened = openForWriting(archive);
    ASSERT_TRUE(opened);
    const LotReportReading reading =
        readLotReport(*opened, TestSelection{.lot = "WO-BIG"}, QDateTime::currentSecsSinceEpoch());
    const std::string inOneGo = outputPath("lot-report-in-one-go.pdf");
    // The printer as the print dialog hands it over, painted in one go as before.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(inOneGo));
    ASSERT_FALSE(printDocumentOn(printer, lotReportDocument(std::make_shared<const LotReport>(reading.report))));
    const int pages = pdfPageCount(inOneGo);
    EXPECT_GT(pages, 100);
    EXPECT_EQ(pdfPageCount(pdf.toStdString()), pages);
    EXPECT_EQ(pdfTextWithoutMadeAt(pdf.toStdString()), pdfTextWithoutMadeAt(inOneGo));
}

// The preview paints its pages (and prints them) before it returns, so the
// window's timers act here: they count their ticks while the progress bar is
// up, and after a few of them press its Cancel when `cancel` says so.
struct ProgressWatch {
    static constexpr int kTicksBeforeCancel = 3;

    ProgressWatch(std::function<QProgressDialog*()> progressBar, bool cancel)
    {
        QObject::connect(&ticker, &QTimer::timeout, [progressBar = std::move(progressBar), cancel, this] {
            QProgressDialog* progress = progressBar();
            if (!progress || !progress->isVisible())
                return;
            if (++ticks != kTicksBeforeCancel)
                return;
            unfinished = progress->value() < progress->maximum();
            modal = progress->windowModality() == Qt::ApplicationModal;
            if (const char* shots = std::getenv("ZEPA_SCREENSHOT_DIR"))
                progress->grab().save(QString::fromLocal8Bit(shots)
                                      + QStringLiteral("/lot-report-preview-progress.png"));
            if (cancel)
                if (auto* button = progress->findChild<QPushButton*>())
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        ticker.start(5);
    }
    bool shown() const { return ticks >= kTicksBeforeCancel; }

    QTimer ticker;
    int ticks = 0;
    bool unfinished = false, modal = false;
};

// The preview's pages are only recorded, several times faster than a PDF is
// written: a lot four times the size keeps it painting well past half a second.
class LotReportPreviewProgress : public LotReportProgress {
protected:
    LotReportPreviewProgress() : LotReportProgress(40) {}
};

TEST_F(LotReportPreviewProgress, CancelStopsThePreviewAndClosesIt)
{
    CZepaDlg window;
    window.show();
    const ProgressWatch watch([this] { return progress(); }, true);
    ASSERT_TRUE(pressInArchiveWindow(window, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.shown(); }, 30000));
    EXPECT_TRUE(watch.unfinished);
    // Nothing else takes input while the preview's pages are painted.
    EXPECT_TRUE(watch.modal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview() && !progress(); }, 30000));
    EXPECT_EQ(prompts.messages, QStringList());
}

TEST_F(LotReportPreviewProgress, APreviewLeftToRunShowsEveryPage)
{
    CZepaDlg window;
    window.show();
    const ProgressWatch watch([this] { return progress(); }, false);
    ASSERT_TRUE(pressInArchiveWindow(window, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview() && preview()->isVisible(); }, 60000));
    EXPECT_TRUE(watch.shown());
    EXPECT_FALSE(progress());
    auto* pages = preview()->findChild<QPrintPreviewWidget*>();
    ASSERT_TRUE(pages);
    EXPECT_GT(pages->pageCount(), 100);
    EXPECT_EQ(prompts.messages, QStringList());
    preview()->close();
}

// Print in the preview paints into the chosen PDF file the same way, and
// Cancel leaves no file there either.
TEST_F(LotReportProgress, CancelStopsAPrintFromThePreviewAndLeavesNoFile)
{
    CZepaDlg window;
    window.show();
    ASSERT_TRUE(pressInArchiveWindow(window, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview() && preview()->isVisible(); }, 60000));
    auto* widget = preview()->findChild<QPrintPreviewWidget*>();
    ASSERT_TRUE(widget);
    preview()->printer()->setOutputFormat(QPrinter::PdfFormat);
    preview()->printer()->setOutputFileName(pdf);
    const ProgressWatch watch([this] { return progress(); }, true);
    widget->print();
    EXPECT_TRUE(watch.shown());
    EXPECT_TRUE(watch.unfinished);
    EXPECT_FALSE(progress());
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Printing the lot report was cancelled: %1 was not written.")
                                                .arg(QDir::toNativeSeparators(pdf))});
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    preview()->close();
}

}   // namespace
