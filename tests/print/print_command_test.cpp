// The Print command in the real main window (offscreen), pressed on its tool
// bar, with the print dialog answered by a fake: the message for an empty set,
// a cancelled dialog, and a report printed from the window's own result list.

#include "file_size_limit.h"
#include "pdf_tools.h"
#include "scripted_prompts.h"

#include "app/zepa_dlg.h"
#include "print/document_print_job.h"
#include "print/printed_report.h"
#include "results/clock.h"
#include "ui/print_dialog_setup.h"
#include "ui/result_list_widget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zepa {
namespace {

namespace fs = std::filesystem;
using test::outputPath;
using test::ScriptedPrompts;

class PrintCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        setFixedTime(1797242982);   // 2026-12-14 10:09:42 UTC
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { setFixedTime(std::nullopt); }

    void clickPrint()
    {
        auto* action = window.findChild<QAction*>(QStringLiteral("printAction"));
        ASSERT_NE(action, nullptr);
        auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("toolBar"));
        ASSERT_NE(toolBar, nullptr);
        QTest::mouseClick(toolBar->widgetForAction(action), Qt::LeftButton);
    }

    // Print, and the print to its end: it runs beside the window's events and
    // is over once its job is gone.
    void pressPrint()
    {
        clickPrint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<DocumentPrintJob*>(); }, 30000));
    }

    QProgressDialog* progress() const { return window.findChild<QProgressDialog*>(QStringLiteral("printProgress")); }

    // Slot 0 empty, slot 1 an eight-pin cable wired straight through with grounds joined.
    void showTwoResults()
    {
        ResultSet set{};
        set.count = 2;
        set.records[1].pinCount = 8;
        for (int pin = 0; pin < 8; ++pin)
            set.records[1].groups[pin].linkMap[0] = std::uint8_t(1u << pin);
        set.records[1].groups[kGroundGroup].groundLink = 1;
        window.showResults(set);
    }

    void showResults(int count)
    {
        ResultSet set{};
        set.count = std::uint8_t(count);
        for (int slot = 0; slot < count; ++slot)
            set.records[std::size_t(slot)].pinCount = 2;
        window.showResults(set);
    }

    ScriptedPrompts prompts;
    CZepaDlg window;
};

TEST_F(PrintCommand, EmptySetShowsTheMessageAndNoDialog)
{
    pressPrint();
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("\n     No data to print!     \n")});
    EXPECT_EQ(prompts.printDialogs, 0);
}

TEST_F(PrintCommand, CancelledDialogPrintsNothingAndSaysNothing)
{
    showTwoResults();
    const std::string pdf = outputPath("command-cancelled.pdf");
    prompts.pdfFile = QString::fromStdString(pdf);
    prompts.printerAnswer = false;
    pressPrint();
    EXPECT_EQ(prompts.printDialogs, 1);
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PrintCommand, ChosenPrinterGetsTheReportOfTheList)
{
    showTwoResults();
    const std::string pdf = outputPath("command-two-results.pdf");
    prompts.pdfFile = QString::fromStdString(pdf);
    prompts.printerAnswer = true;
    pressPrint();
    EXPECT_EQ(prompts.printDialogs, 1);
    EXPECT_TRUE(prompts.messages.isEmpty());

    ASSERT_EQ(test::pdfPageCount(pdf), 1);
    const std::string text = test::pdfPageText(pdf, 1);
    for (const char* expected : {"ZEPA-k Series Report", "001", "(Empty)", "002", "(08pin)", "A01-B01", "A07-B07",
                                 "A08-B08", "AGD-BGD", "2026-12-14", "10:09:42", "Page 1/1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The window's set and list are only read.
    EXPECT_EQ(window.resultSet().count, 2);
}

// A PDF chosen in the print dialog holds the pages the report always printed.
TEST_F(PrintCommand, PdfPagesLookAsTheyAlwaysDid)
{
    showTwoResults();
    const std::string pdf = outputPath("command-reference.pdf");
    prompts.pdfFile = QString::fromStdString(pdf);
    prompts.printerAnswer = true;
    pressPrint();
    ASSERT_EQ(test::pdfPageCount(pdf), 1);
    EXPECT_EQ(test::differenceFromReferencePage(pdf, 1, "window-two-results-page-1"), "");
}

// With no printer installed the dialog still accepts, and the printer then
// refuses the job: a file in a folder that does not exist stands for that,
// and the message says which file and why.
TEST_F(PrintCommand, RefusedJobIsReportedAndChangesNothing)
{
    showTwoResults();
    const ResultSet before = window.resultSet();
    prompts.pdfFile = QString::fromStdString(outputPath("refused-folder") + "/refused.pdf");
    prompts.printerAnswer = true;
    pressPrint();
    EXPECT_EQ(prompts.messages.join(u'|').toStdString(),
              QStringLiteral("\n     Print failed!     \n     %1: No such file or directory     \n")
                  .arg(prompts.pdfFile)
                  .toStdString());
    EXPECT_EQ(prompts.messageOwners, QList<QWidget*>{&window});
    EXPECT_EQ(std::memcmp(&before, &window.resultSet(), sizeof before), 0);
    EXPECT_EQ(window.resultList().rowCount(), 2);
}

std::string bytesOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::size_t entriesIn(const fs::path& folder)
{
    return std::size_t(std::distance(fs::directory_iterator(folder), {}));
}

// The PDF chosen in the print dialog is written beside its target and put in
// its place only when whole: on a full disk the PDF that was there stays, and
// the message says which file and why.
TEST_F(PrintCommand, PdfOnAFullDiskKeepsTheOldOneAndSaysWhy)
{
    showResults(6);
    const fs::path folder = test::outputFolder("full-disk");
    const fs::path pdf = folder / "report.pdf";
    const std::string good = "%PDF-1.4 a report printed earlier\n%%EOF\n";
    std::ofstream(pdf, std::ios::binary) << good;
    prompts.pdfFile = QString::fromStdString(pdf.string());
    prompts.printerAnswer = true;
    {
        test::FileSizeLimit full(4096);
        pressPrint();
    }
    EXPECT_EQ(
        prompts.messages.join(u'|').toStdString(),
        QStringLiteral("\n     Print failed!     \n     %1: File too large     \n").arg(prompts.pdfFile).toStdString());
    EXPECT_EQ(bytesOf(pdf), good);
    EXPECT_EQ(entriesIn(folder), 1u);
}

// Writing the PDF's bytes into a pipe (or a device) instead of a file is
// refused before anything is written.
TEST_F(PrintCommand, PdfOverANamedPipeIsRefused)
{
    showResults(2);
    const fs::path folder = test::outputFolder("pipe");
    const fs::path pipe = folder / "report.pdf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A reader, so that a writer is never held up opening it.
    const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    prompts.pdfFile = QString::fromStdString(pipe.string());
    prompts.printerAnswer = true;
    pressPrint();
    ::close(reader);
    EXPECT_EQ(prompts.messages.join(u'|').toStdString(),
              QStringLiteral("\n     Print failed!     \n     %1: not a regular file     \n")
                  .arg(prompts.pdfFile)
                  .toStdString());
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(entriesIn(folder), 1u);
}

// A PDF file makes no copies of its own: the report is drawn as often as asked.
TEST_F(PrintCommand, ChosenCopiesArePrinted)
{
    const struct {
        const char* name;
        int copies;
        bool collate;
        std::vector<std::string> footers;   // page by page
    } cases[] = {
        {"one", 1, true, {"Page 1/2", "Page 2/2"}},
        {"two collated", 2, true, {"Page 1/2", "Page 2/2", "Page 1/2", "Page 2/2"}},
        {"three uncollated", 3, false, {"Page 1/2", "Page 1/2", "Page 1/2", "Page 2/2", "Page 2/2", "Page 2/2"}},
    };
    showResults(6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = outputPath(std::string("copies-") + std::to_string(c.copies) + ".pdf");
        prompts.pdfFile = QString::fromStdString(pdf);
        prompts.printerAnswer = true;
        prompts.chosenCopies = c.copies;
        prompts.collateCopies = c.collate;
        pressPrint();
        EXPECT_TRUE(prompts.messages.isEmpty());
        ASSERT_EQ(test::pdfPageCount(pdf), int(c.footers.size()));
        for (std::size_t page = 0; page < c.footers.size(); ++page) {
            const std::string text = test::pdfPageText(pdf, int(page) + 1);
            EXPECT_NE(text.find(c.footers[page]), std::string::npos) << "page " << page + 1 << "\n" << text;
            // The second page holds the sixth result only.
            EXPECT_EQ(text.find("006") != std::string::npos, c.footers[page] == "Page 2/2") << "page " << page + 1;
        }
    }
}

// A long print (a hundred results in 999 copies) brings up a progress bar with
// Cancel while the window's events go on; Cancel leaves no file, and says so.
TEST_F(PrintCommand, CancelStopsALongPrintAndLeavesNoFile)
{
    showResults(100);
    const fs::path folder = test::outputFolder("cancelled");
    prompts.pdfFile = QString::fromStdString((folder / "report.pdf").string());
    prompts.printerAnswer = true;
    prompts.chosenCopies = 999;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks += progress() && progress()->isVisible(); });
    ticker.start(5);
    clickPrint();
    // The window's timer ticks while the bar is up and the pages are painted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 3; }, 60000)) << prompts.messages.join(u'|').toStdString();
    EXPECT_LT(progress()->value(), progress()->maximum());
    auto* cancel = progress()->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<DocumentPrintJob*>(); }, 30000));
    EXPECT_EQ(
        prompts.messages,
        QStringList{QStringLiteral("Printing the report was cancelled: %1 was not written.").arg(prompts.pdfFile)});
    EXPECT_FALSE(progress());
    EXPECT_EQ(entriesIn(folder), 0u);
}

// The dialog offers only what the command carries out: a PDF file as the
// printer, and copies; a page range would be ignored, so it is not offered.
TEST(PrintDialogChoices, PdfFileAndCopiesButNoPageRange)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);
    setUpPrintDialog(dialog);
    EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintToFile));
    EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintCollateCopies));
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintCurrentPage));
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
}

// Typing a file's name beside one whose name begins the same leaves the
// completion list open: one Return prints all the same.
TEST(PrintDialogChoices, OneReturnInTheOutputFileFieldPrints)
{
    QTemporaryDir dir;
    QFile earlier(dir.filePath(QStringLiteral("report.pdf.old")));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(dir.filePath(QStringLiteral("print.pdf")));
    QPrintDialog dialog(&printer);
    setUpPrintDialog(dialog);
    dialog.open();
    QLineEdit* field = nullptr;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (edit->completer() && edit->isVisible())
            field = edit;
    ASSERT_TRUE(field) << "no output file field";
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    field->clear();
    // As a person types, key by key: the names of each folder are read on
    // another thread meanwhile, and the list opens once they are there.
    QAbstractItemView* list = field->completer()->popup();
    for (const QChar c : dir.filePath(QStringLiteral("report.pdf"))) {
        QTest::keyClick(field, c.toLatin1());
        QTest::qWait(20);
    }
    for (int tries = 0; tries < 50 && !list->isVisible(); ++tries) {
        QTest::qWait(100);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, 'f');
    }
    ASSERT_TRUE(list->isVisible()) << "the completion list did not open";
    // An open list has the keys, as it has on a desktop.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(printer.outputFileName(), dir.filePath(QStringLiteral("report.pdf")));
}

}   // namespace
}   // namespace zepa
