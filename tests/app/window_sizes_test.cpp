// Every window opens within the screen it appears on, with its buttons in
// view: on offscreen screens of the size ZEPA_TEST_SCREEN names (800x600, a laptop's 1366x768).

#include "app/zepa_dlg.h"
#include "archive_service/background_archive.h"
#include "archive_window/archive_window.h"
#include "inspect/wiring_inspector.h"
#include "print/print_preview.h"
#include "ui/screen_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tries the rule that fits a window to its screen first as plain arithmetic on a table of sizes,
// then on real windows. The main window, the inspector, the archive window and the print preview
// are each shown and measured by one shared helper. The screen must already have the size named in
// the environment, or the second test stops before opening anything.
TEST(ScreenFit, AWindowLargerThanTheScreenIsCutDownToItLessItsFrame)
{
    // The expected sizes keep back 16 pixels of width and 40 of height for the frame: 1366x740
    // cuts a height of 760 to 700 but leaves the width of 900. An area starting at x 1366 changes
    // nothing, and a small window is not enlarged.
    const struct {
        QSize wanted;
        QRect available;
        QSize expected;
    } cases[] = {
        {{980, 680}, {0, 0, 800, 600}, {784, 560}},      {{900, 760}, {0, 0, 800, 600}, {784, 560}},
        {{900, 760}, {0, 0, 1366, 740}, {900, 700}},   // a laptop, less its panel
        {{900, 760}, {1366, 0, 1920, 1050}, {900, 760}}, {{480, 300}, {0, 0, 800, 600}, {480, 300}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeWithinScreen(c.wanted, c.available), c.expected) << c.wanted.width() << "x" << c.wanted.height();
}

// A document of no pages, for the preview's frame alone.
PrintableDocument blankDocument()
{
    struct NoPages final : zepa::PagePainting {
        int pageCount() const override { return 0; }
        bool paintNextPage() override { return false; }
        std::optional<zepa::PrintError> finish() override { return std::nullopt; }
    };
    PrintableDocument document;
    document.setUpPrinter = [](QPrinter&) {};
    document.startPainting = [](QPagedPaintDevice&, const zepa::CopiesToDraw&) { return std::make_unique<NoPages>(); };
    return document;
}

class WindowSizesTest : public ::testing::Test {
protected:
    // The window is within the screen and each of its buttons within the window.
    static void expectWithinTheScreen(QWidget& window)
    {
        window.show();
        // The frame's size is not settled until the window is shown. A failure here leaves only
        // this helper, so the caller goes on to its next window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect available = window.screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << window.objectName().toStdString() << " " << window.width() << "x" << window.height();
        for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(&window))
                continue;
            // A button's own position is relative to its parent, so it is mapped up to the window
            // before comparing.
            const QRect inWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
            EXPECT_TRUE(window.rect().contains(inWindow))
                << window.objectName().toStdString() << ": " << button->text().toStdString();
        }
    }
};

TEST_F(WindowSizesTest, EveryWindowOpensWithinTheScreen)
{
    const QSize screen = QApplication::primaryScreen()->geometry().size();
    ASSERT_EQ(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()),
              qEnvironmentVariable("ZEPA_TEST_SCREEN"));
    CZepaDlg main;
    expectWithinTheScreen(main);

    WiringInspector inspector;
    expectWithinTheScreen(inspector);

    // Declared in this order so that the window goes first, then the archive, then the folder
    // holding its files.
    QTemporaryDir folder;
    ArchiveChoice choice;
    choice.location = folder.filePath(QStringLiteral("archive.sqlite"));
    BackgroundArchive archive(choice, folder.filePath(QStringLiteral("queue")));
    ArchiveWindow archiveWindow(archive);
    expectWithinTheScreen(archiveWindow);

    std::unique_ptr<QPrintPreviewDialog> preview(makePrintPreview(nullptr, blankDocument(), PrintJobTexts{}));
    // The unique_ptr owns the dialog; deleting itself on close as well would free it twice.
    preview->setAttribute(Qt::WA_DeleteOnClose, false);
    expectWithinTheScreen(*preview);
}

}   // namespace
