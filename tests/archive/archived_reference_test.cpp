// An archived upload opened in the main window from the archive window is
// checked against the reference it was archived with, however that was named.

#include "app/zepa_dlg.h"
#include "archive_fixture.h"
#include "archive_window/archive_window.h"
#include "archive_window/test_table_model.h"
#include "archive_window/upload_table_model.h"
#include "model_testers.h"
#include "ui/result_table_model.h"

#include <QApplication>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace zepa;
using namespace zepa::test;

// Stores four uploads, each with its reference in one of two forms, then starts the main window
// and opens the archive window with Ctrl+H. Return on each row loads that upload into the main
// window, where the reference title and the content hash of the results are compared with what was
// stored. ZEPA_ARCHIVE and XDG_DATA_HOME must point into the scratch folder before the window is
// built.
TEST(ArchivedReference, AnOpenedUploadBringsTheReferenceItWasArchivedAgainst)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("ZEPA_ARCHIVE", archive.toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    QSettings().clear();

    // As stored, newest last: by name alone as older programs stored it ("straight"
    // is how older command-line imports named it), or as this one stores it.
    const struct {
        const char* stored;
        bool nameOnly;
        const char* opensWith;
    } cases[] = {{"straight", true, "straight-through"},
                 {"straight-through with ground", true, "straight-through with ground"},
                 {"test 002", true, "test 002"},
                 {"test 003", false, "test 003"}};
    {
        auto writer = openForWriting(archive);
        ASSERT_TRUE(writer);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            // One second apart, so that the order by time is fixed: the last case is the newest.
            UploadIdentity identity = identityFor("L", 1797239382 + i);
            const ResultSet set = variantSet(4, i);
            // The name-only form carries just the stored text; the other is built from test 3
            // itself, which is records[2].
            identity.reference = cases[i].nameOnly ? ArchivedReference::nameOnly(cases[i].stored)
                                                   : archivedReferenceOf(*ReferenceChoice::ofTest(3, set.records[2]));
            ASSERT_FALSE(writer->store(identity, contentOf(set, std::nullopt)).error);
        }
    }
    CZepaDlg window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, Qt::Key_H, Qt::ControlModifier);
    auto* archiveWindow = window.findChild<ArchiveWindow*>();
    ASSERT_TRUE(archiveWindow);
    testTableModels<ResultTableModel, UploadTableModel, TestTableModel>(window);
    const UploadTableModel& model = archiveWindow->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.total() == int(std::size(cases)); }, 20000));
    auto* view = archiveWindow->findChild<QTableView*>(QStringLiteral("uploads"));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].stored);
        // With four cases, case 0 sits in row 3 and case 3 in row 0.
        const int row = int(std::size(cases)) - 1 - i;   // newest first
        const std::int64_t id = model.upload(row).id;
        view->setFocus();
        view->setCurrentIndex(model.index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.reference().title() == cases[i].opensWith; }, 20000))
            << window.reference().title() << " for upload " << id;
        // The title alone could come from another row; the variant in the hash ties the loaded
        // results to upload i.
        EXPECT_EQ(contentHashOf(window.resultSet()), contentHashOf(variantSet(4, i)));
    }
    archiveWindow->close();
    qunsetenv("ZEPA_ARCHIVE");
    qputenv("XDG_DATA_HOME", dataHome);
}

}   // namespace
