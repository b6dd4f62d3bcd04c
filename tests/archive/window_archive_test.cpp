// The window's archive, driven through the real main window offscreen: an
// upload archived under the current lot with the status bar saying so, a
// failure kept in the queue and stored at the next start, the lot item and
// its form, and the archive window (Ctrl+H) opening an upload in the window.

#include "app/window_archive.h"
#include "app/zepa_dlg.h"
#include "archive/archive_window.h"
#include "archive/station_form.h"
#include "archive/upload_table_model.h"
#include "archive_fixture.h"
#include <QDialogButtonBox>
#include <QPushButton>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace zepa;
using namespace zepa::test;

class WindowArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZEPA_ARCHIVE", archive.toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        QSettings().clear();
    }
    void TearDown() override
    {
        qunsetenv("ZEPA_ARCHIVE");
        qputenv("XDG_DATA_HOME", dataHome);
    }

    static QString summaryText(const CZepaDlg& window)
    {
        return window.findChild<QLabel*>(QStringLiteral("archiveSummary"))->text();
    }
    // Waits until the status bar's archive text starts with `start`.
    static bool waitForSummary(const CZepaDlg& window, const QString& start)
    {
        return QTest::qWaitFor([&] { return summaryText(window).startsWith(start); }, 20000);
    }

    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
};

TEST_F(WindowArchiveTest, AnUploadIsArchivedUnderTheLotAndTheStatusBarSaysSo)
{
    CZepaDlg window;
    window.windowArchive().setLot(QStringLiteral("WO-4711"));
    const auto* lotItem = window.findChild<QToolButton*>(QStringLiteral("lotItem"));
    ASSERT_TRUE(lotItem);
    EXPECT_EQ(lotItem->text(), QStringLiteral("Lot: WO-4711"));

    ResultSet set = variantSet(10, 1);
    window.showResults(set);
    window.chooseReference(ReferenceChoice::straight());
    QSignalSpy kept(&window.windowArchive(), &WindowArchive::uploadKept);
    window.windowArchive().archiveUpload(set, window.reference(), QStringLiteral("/dev/ttyUSB0"));
    ASSERT_TRUE(waitForSummary(window, QStringLiteral("Archived in lot WO-4711: "))) << summaryText(window).toStdString();
    const UploadContent content = contentOf(set, WiringReference::straight());
    EXPECT_EQ(summaryText(window), QStringLiteral("Archived in lot WO-4711: %1 pass, %2 fail")
                                       .arg(content.counts.pass)
                                       .arg(content.counts.fail));
    EXPECT_EQ(kept.size(), 1);
    EXPECT_TRUE(window.windowArchive().isArchived(set));
    EXPECT_FALSE(window.windowArchive().isArchived(variantSet(10, 2)));
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT lot, test_count, reference, source FROM uploads")),
              "WO-4711|10|straight-through|/dev/ttyUSB0");

    // The lot is remembered for the next start.
    CZepaDlg next;
    EXPECT_EQ(next.windowArchive().stationIdentity().lot, QStringLiteral("WO-4711"));
}

TEST_F(WindowArchiveTest, AnUploadThatCannotBeArchivedWaitsAndGoesInAtTheNextStart)
{
    writeFile(archive, "not an archive");
    const ResultSet set = variantSet(5, 3);
    {
        CZepaDlg window;
        window.windowArchive().setLot(QStringLiteral("L"));
        window.windowArchive().archiveUpload(set, ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
        ASSERT_TRUE(waitForSummary(window, QStringLiteral("Not archived")));
        EXPECT_NE(summaryText(window).indexOf(QStringLiteral("is not a results archive")), -1)
            << summaryText(window).toStdString();
        EXPECT_NE(summaryText(window).indexOf(QStringLiteral("1 waiting")), -1);
        EXPECT_FALSE(window.windowArchive().isArchived(set));
    }
    EXPECT_EQ(fileBytes(archive), QByteArray("not an archive"));
    QFile::remove(archive);
    CZepaDlg window;
    ASSERT_TRUE(waitForSummary(window, QStringLiteral("Archived 1 waiting upload")));
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT lot, test_count FROM uploads")), "L|5");
}

TEST_F(WindowArchiveTest, UploadsAreNotArchivedWhenTheFormSaysSo)
{
    CZepaDlg window;
    StationIdentity identity = window.windowArchive().stationIdentity();
    identity.archiveUploads = false;
    window.windowArchive().setStationIdentity(identity);
    window.windowArchive().archiveUpload(variantSet(3, 1), ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
    window.windowArchive().background().waitForIdle();
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(archive));
}

TEST_F(WindowArchiveTest, TheFormRefusesALineBreakAndHandsItsChoiceBack)
{
    StationForm form({QStringLiteral("WO-1"), QStringLiteral("olga"), QStringLiteral("bench"), true});
    auto* lot = form.findChild<QLineEdit*>(QStringLiteral("lot"));
    lot->setText(QStringLiteral("WO-2\nx"));
    const auto* ok = form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    lot->setText(QStringLiteral("WO-2"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(form.identity().lot, QStringLiteral("WO-2"));
    EXPECT_EQ(form.identity().operatorName, QStringLiteral("olga"));
}

// The form names another archive (a file or a server) for the next start;
// ZEPA_ARCHIVE still comes first, and a connection with a password is refused.
TEST_F(WindowArchiveTest, TheFormsArchiveIsUsedAtTheNextStartButNeverWithAPassword)
{
    StationForm form({QStringLiteral("WO-1"), QStringLiteral("olga"), QStringLiteral("bench"), true});
    auto* location = form.findChild<QLineEdit*>(QStringLiteral("archiveLocation"));
    ASSERT_TRUE(location);
    const auto* ok = form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    location->setText(QStringLiteral("postgresql://qa:s3cret@db.example/zepa"));
    EXPECT_FALSE(ok->isEnabled());
    QString shown;
    for (const QLabel* label : form.findChildren<QLabel*>())
        shown += label->text();
    EXPECT_NE(shown.indexOf(QStringLiteral("~/.pgpass")), -1) << shown.toStdString();
    EXPECT_EQ(shown.indexOf(QStringLiteral("s3cret")), -1);
    location->setText(QStringLiteral("postgresql://qa@db.example/zepa?sslmode=verify-full"));
    EXPECT_TRUE(ok->isEnabled());
    if (const QString shot = qEnvironmentVariable("ZEPA_SCREENSHOT_DIR"); !shot.isEmpty()) {
        form.show();
        QApplication::processEvents();
        form.grab().save(QDir(shot).filePath(QStringLiteral("archive-form.png")));
    }

    const QString other = dir.filePath(QStringLiteral("other.sqlite"));
    location->setText(other);
    rememberStationIdentity(form.identity());
    {
        CZepaDlg window;
        EXPECT_EQ(window.windowArchive().background().choice().location, archive);   // ZEPA_ARCHIVE first
    }
    qunsetenv("ZEPA_ARCHIVE");
    CZepaDlg window;
    EXPECT_EQ(window.windowArchive().background().choice().location, other);
}

TEST_F(WindowArchiveTest, CtrlHOpensTheArchiveWindowWhoseRowsFilterAndOpenInTheWindow)
{
    {
        auto writer = openForWriting(archive);
        ASSERT_TRUE(writer);
        for (int i = 0; i < 450; ++i)
            ASSERT_FALSE(writer->store(identityFor(i % 3 == 0 ? "A" : "B", 1797239382 + i),
                                       contentOf(variantSet(4, i), std::nullopt)).error);
    }
    CZepaDlg window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, Qt::Key_H, Qt::ControlModifier);
    auto* archiveWindow = window.findChild<ArchiveWindow*>();
    ASSERT_TRUE(archiveWindow);
    ASSERT_TRUE(archiveWindow->isVisible());
    const UploadTableModel& model = archiveWindow->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.total() == 450; }, 20000))
        << model.total() << " " << archiveWindow->findChild<QLabel*>(QStringLiteral("archiveStatus"))->text().toStdString();
    // A page at a time: not all 450 at once, more as the view scrolls.
    EXPECT_EQ(model.rowCount(), UploadTableModel::kPageSize);
    EXPECT_EQ(model.upload(0).takenAt, 1797239382 + 449);   // newest first
    auto* view = archiveWindow->findChild<QTableView*>(QStringLiteral("uploads"));
    view->scrollToBottom();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() > UploadTableModel::kPageSize; }, 20000));

    auto* lotFilter = archiveWindow->findChild<QLineEdit*>(QStringLiteral("lotFilter"));
    lotFilter->setText(QStringLiteral("A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.total() == 150; }, 20000));
    EXPECT_EQ(model.upload(0).lot, QStringLiteral("A"));

    // Enter on a row shows that upload in the main window.
    view->setFocus();
    view->setCurrentIndex(model.index(0, 0));
    const std::int64_t id = model.upload(0).id;
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.resultSet().count == 4; }, 20000));
    auto reader = openForWriting(archive);
    EXPECT_EQ(contentHashOf(window.resultSet()), contentHashOf(reader->upload(id).value.set));
    archiveWindow->close();
}

}  // namespace
