// The main window as a desktop program, offscreen: result files that come from
// outside a command (dropped, handed over, given at start) and wait for open
// dialogs; the tool bar's keys and tool tips; the folder the file dialogs
// start in; the ID and Pin columns that stay while the list scrolls sideways.

#include "app/command_keys.h"
#include "app/pending_files.h"
#include "app/zepa_dlg.h"
#include "device/discovery.h"
#include "device/qt_port_finder.h"
#include "files/file_messages.h"
#include "files/file_name_bytes.h"
#include "modal_dialog.h"
#include "model_testers.h"
#include "print/printed_report.h"
#include "record_builder.h"
#include "scripted_prompts.h"
#include "ui/frozen_columns.h"
#include "ui/result_list_widget.h"
#include "ui/result_table_model.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include <functional>

namespace {

using zepa::test::ScriptedPrompts;
using zepa::test::withModalDialog;

const QString kWorkedExample = QStringLiteral(ZEPA_TEST_DATA_DIR "/files/worked_example.tsi");   // 2 rows
const QString kChecksums = QStringLiteral(ZEPA_TEST_DATA_DIR "/files/checksums.tsi");

// "Open file failed!" and the line under it: the file, and why.
QString openFileFailed(const QString& why)
{
    return QString::fromStdString(zepa::messageWithReason(zepa::kOpenFileFailedMessage, why.toStdString()));
}
QString formatError()
{
    return QString::fromLatin1(zepa::kFileFormatErrorMessage);
}

class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();   // the scratch settings of this test run
        zepa::test::testTableModels<ResultTableModel>(window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A copy of a fixture under `name` in the scratch folder.
    QString copyOf(const QString& fixture, const QString& name)
    {
        const QString target = scratch.filePath(name);
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(fixture, target)) << target.toStdString();
        return target;
    }

    QString badFile()
    {
        const QString path = scratch.filePath(QStringLiteral("bad.tsi"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a result file");
        return path;
    }

    // A FIFO with no writer: a plain open of it would wait for ever.
    QString fifo()
    {
        const QString path = scratch.filePath(QStringLiteral("pipe.tsi"));
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    // A copy of a fixture under a name that is not UTF-8 ("Kabel-\xFC.tsi", as
    // a Latin-1 system wrote it), and that name as the window holds it.
    QString copyUnderALatin1Name(const QString& fixture)
    {
        const QByteArray bytes = QFile::encodeName(scratch.path()) + "/Kabel-\xFC.tsi";
        EXPECT_TRUE(QFile::copy(fixture, scratch.filePath(QStringLiteral("plain.tsi"))));
        EXPECT_EQ(
            ::rename(QFile::encodeName(scratch.filePath(QStringLiteral("plain.tsi"))).constData(), bytes.constData()),
            0);
        return QString::fromStdU16String(zepa::fileNameFromBytes(bytes.toStdString()));
    }

    bool shows(const QString& path, int rows)
    {
        return QTest::qWaitFor([&] {
            return window.currentPath() == path && window.pathEdit().text() == path
                   && window.resultList().rowCount() == rows;
        });
    }

    ScriptedPrompts prompts;
    QTemporaryDir scratch;
    CZepaDlg window;
};

// --- Files from outside: given at start, handed over, dropped ---------------

TEST_F(DesktopWindowTest, AFileFromOutsideOpensAsOpenWouldOpenIt)
{
    window.openWhenFree(kWorkedExample);
    EXPECT_TRUE(shows(kWorkedExample, 2));
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.openDialogs, 0);
}

TEST_F(DesktopWindowTest, AFileFromOutsideThatFailsGetsOpensMessageAndChangesNothing)
{
    window.openWhenFree(kWorkedExample);
    ASSERT_TRUE(shows(kWorkedExample, 2));
    const struct {
        const char* name;
        QString path;
        QString message;
    } cases[] = {
        {"missing", scratch.filePath(QStringLiteral("no-such.tsi")),
         openFileFailed(scratch.filePath(QStringLiteral("no-such.tsi")) + QStringLiteral(" does not exist."))},
        {"a folder", scratch.path(), openFileFailed(scratch.path() + QStringLiteral(" is a folder, not a file."))},
        {"a FIFO", fifo(),
         openFileFailed(scratch.filePath(QStringLiteral("pipe.tsi"))
                        + QStringLiteral(" is a FIFO (named pipe), not a file."))},
        {"a device", QStringLiteral("/dev/null"), openFileFailed(QStringLiteral("/dev/null is a device, not a file."))},
        {"not a result file", badFile(), formatError()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        prompts.messageOwners.clear();
        window.openWhenFree(c.path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.isEmpty(); }));
        EXPECT_EQ(prompts.messages, QStringList{c.message});
        EXPECT_EQ(prompts.messageOwners.constFirst(), &window);
        EXPECT_TRUE(shows(kWorkedExample, 2));
    }
}

TEST_F(DesktopWindowTest, AFileGivenBeforeTheWindowShowsOpensOnceItShows)
{
    CZepaDlg starting;
    starting.openWhenFree(kWorkedExample);
    QTest::qWait(50);
    EXPECT_EQ(starting.resultList().rowCount(), 0);   // its messages would have no window yet
    starting.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return starting.currentPath() == kWorkedExample; }));
    EXPECT_EQ(starting.resultList().rowCount(), 2);
}

// While a dialog is open over the window, a file waits; it opens when the
// dialog closes, and several open in the order they came.
TEST_F(DesktopWindowTest, FilesWaitForAnOpenDialog)
{
    const QString second = copyOf(kChecksums, QStringLiteral("second.tsi"));
    QSignalSpy opened(&window, &CZepaDlg::fileOpened);
    bool waitedWhileOpen = false;
    withModalDialog([&] { window.onAbout(); },
                    [&](QDialog&) {
                        window.openWhenFree(kWorkedExample);
                        window.openWhenFree(second);
                        QTest::qWait(100);
                        waitedWhileOpen = window.currentPath().isEmpty() && window.resultList().rowCount() == 0
                                          && window.pendingFiles().waiting().size() == 2;
                    });
    EXPECT_TRUE(waitedWhileOpen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened.at(0).at(0).toString(), kWorkedExample);
    EXPECT_EQ(opened.at(1).at(0).toString(), second);
    EXPECT_EQ(window.pathEdit().text(), second);
}

// A failing file's message is a dialog too: the next file waits until it is dismissed.
TEST_F(DesktopWindowTest, TheNextFileWaitsForTheMessageOfTheOneBefore)
{
    QStringList openWhenMessageShown;
    prompts.whileMessageIsShown = [&](QWidget*, const QString&) {
        QTest::qWait(50);
        openWhenMessageShown << window.currentPath();
    };
    window.openWhenFree(badFile());
    window.openWhenFree(kWorkedExample);
    ASSERT_TRUE(shows(kWorkedExample, 2));
    EXPECT_EQ(prompts.messages, QStringList{formatError()});
    EXPECT_EQ(openWhenMessageShown, QStringList{QString()});
}

TEST_F(DesktopWindowTest, AFileNeverReplacesResultsUnderTheUploadDialog)
{
    zepa::NamedPortFinder nowhere(zepa::PortId{0, "/dev/pts/no-such-terminal"});
    installPortFinder(&nowhere);
    bool unchangedWhileOpen = false;
    withModalDialog([&] { window.onUpload(); },
                    [&](QDialog& upload) {
                        EXPECT_EQ(upload.objectName(), QStringLiteral("uploadDialog"));
                        window.openWhenFree(kWorkedExample);
                        QTest::qWait(100);
                        unchangedWhileOpen = window.resultList().rowCount() == 0 && window.currentPath().isEmpty();
                    });
    installPortFinder(nullptr);
    EXPECT_TRUE(unchangedWhileOpen);
    EXPECT_TRUE(shows(kWorkedExample, 2));
}

// --- Drops ---------------------------------------------------------------------

struct DragCase {
    const char* name;
    std::function<void(QMimeData&, const QString& file)> fill;
    bool accepted;
};

const DragCase kDragCases[] = {
    {"one local file", [](QMimeData& d, const QString& f) { d.setUrls({QUrl::fromLocalFile(f)}); }, true},
    {"two local files",
     [](QMimeData& d, const QString& f) {
         d.setUrls({QUrl::fromLocalFile(f), QUrl::fromLocalFile(f)});
     },
     false},
    {"a web address",
     [](QMimeData& d, const QString&) { d.setUrls({QUrl(QStringLiteral("https://example.org/a.tsi"))}); }, false},
    {"text naming a file", [](QMimeData& d, const QString& f) { d.setText(f); }, false},
    {"nothing", [](QMimeData&, const QString&) {}, false},
};

TEST_F(DesktopWindowTest, OnlyOneLocalFileIsTakenWhileDragged)
{
    for (const DragCase& c : kDragCases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data, kWorkedExample);
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(&window, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);

        QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(&window, &drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        QTest::qWait(20);
        EXPECT_TRUE(prompts.messages.isEmpty());
    }
    EXPECT_TRUE(shows(kWorkedExample, 2));   // the one accepted drop
}

TEST_F(DesktopWindowTest, ADroppedFileOpensAfterTheDropAndABadOneGetsOpensMessage)
{
    const auto dropFile = [&](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        // Opened from the event loop, not while the drag's source waits for the drop.
        return window.currentPath().isEmpty() && prompts.messages.isEmpty();
    };
    EXPECT_TRUE(dropFile(kWorkedExample));
    EXPECT_TRUE(shows(kWorkedExample, 2));

    EXPECT_TRUE(dropFile(badFile()) || window.currentPath() == kWorkedExample);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.isEmpty(); }));
    EXPECT_EQ(prompts.messages, QStringList{formatError()});
    EXPECT_TRUE(shows(kWorkedExample, 2));
}

// Linux names are bytes: a file whose name is not UTF-8 opens when dropped (its
// address carries the bytes percent-encoded); a dropped FIFO gets Open's
// message at once instead of freezing the window.
TEST_F(DesktopWindowTest, ADroppedFileOpensWhateverItsNameAndAFifoIsRefused)
{
    const QString latin1 = copyUnderALatin1Name(kWorkedExample);
    const QString pipe = fifo();
    const auto drop = [&](const QUrl& url) {
        QMimeData data;
        data.setUrls({url});
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent event(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    drop(QUrl::fromEncoded("file://" + QFile::encodeName(scratch.path()).toPercentEncoding("/") + "/Kabel-%FC.tsi"));
    EXPECT_TRUE(shows(latin1, 2));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('|')).toStdString();

    drop(QUrl::fromLocalFile(pipe));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.isEmpty(); }));
    EXPECT_EQ(prompts.messages,
              QStringList{openFileFailed(pipe + QStringLiteral(" is a FIFO (named pipe), not a file."))});
    EXPECT_TRUE(shows(latin1, 2));
    // The scratch folder's own clean-up cannot see a name that is not UTF-8.
    ::unlink((QFile::encodeName(scratch.path()) + "/Kabel-\xFC.tsi").constData());
}

TEST_F(DesktopWindowTest, TheWindowTakesADropAnywhereEvenOnThePathBox)
{
    EXPECT_TRUE(window.acceptDrops());
    EXPECT_FALSE(window.pathEdit().acceptDrops());   // it would paste the file's address as text
}

// --- Keys and tool tips -----------------------------------------------------

struct KeyCase {
    const char* action;
    QKeySequence key;
    const char* toolTip;
};

const KeyCase kKeyCases[] = {
    {"openAction", QKeySequence(Qt::CTRL | Qt::Key_O), "Open a result file (Ctrl+O)"},
    {"saveAction", QKeySequence(Qt::CTRL | Qt::Key_S), "Save the results as a result file or a report (Ctrl+S)"},
    {"printAction", QKeySequence(Qt::CTRL | Qt::Key_P), "Print the results (Ctrl+P)"},
    {"uploadAction", QKeySequence(Qt::CTRL | Qt::Key_U), "Upload the results stored in the tester (Ctrl+U)"},
    {"aboutAction", QKeySequence(Qt::Key_F1), "About ZEPA-k Series (F1)"},
    {"exitAction", QKeySequence(Qt::CTRL | Qt::Key_Q), "Exit the program (Ctrl+Q)"},
};

TEST_F(DesktopWindowTest, EachToolButtonsToolTipSaysWhatItDoesAndItsKey)
{
    auto* bar = window.findChild<QToolBar*>(QStringLiteral("toolBar"));
    ASSERT_NE(bar, nullptr);
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.action);
        auto* action = window.findChild<QAction*>(QLatin1String(c.action));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), c.key);
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QLatin1String(c.toolTip));
    }
}

// What each key leads to, pressed where the focus may be: the list, the path box.
TEST_F(DesktopWindowTest, EachKeyRunsItsCommandWhereverTheFocusIs)
{
    zepa::NamedPortFinder nowhere(zepa::PortId{0, "/dev/pts/no-such-terminal"});
    installPortFinder(&nowhere);
    auto* list = window.findChild<QWidget*>(QStringLiteral("resultList"));
    auto* pathBox = window.findChild<QLineEdit*>(QStringLiteral("pathEdit"));
    for (QWidget* focus : {static_cast<QWidget*>(list), static_cast<QWidget*>(pathBox)}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        // Keys reach the commands of the active window: after a dialog it is active again.
        const auto press = [&](const QKeySequence& key) {
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            focus->setFocus();
            QTest::keySequence(focus, key);
        };

        press(QKeySequence::Open);
        EXPECT_EQ(prompts.openDialogs, focus == list ? 1 : 2);
        press(QKeySequence::Save);
        EXPECT_EQ(prompts.saveDialogs, focus == list ? 1 : 2);
        prompts.messages.clear();
        press(QKeySequence::Print);   // nothing to print: its own message
        EXPECT_EQ(prompts.messages, QStringList{QString::fromLatin1(zepa::kNoDataToPrintMessage)});

        QString upload, about;
        withModalDialog([&] { press(QKeySequence(Qt::CTRL | Qt::Key_U)); },
                        [&](QDialog& dialog) { upload = dialog.objectName(); });
        EXPECT_EQ(upload, QStringLiteral("uploadDialog"));
        withModalDialog([&] { press(QKeySequence(Qt::Key_F1)); },
                        [&](QDialog& dialog) { about = dialog.objectName(); });
        EXPECT_EQ(about, QStringLiteral("aboutDialog"));
        EXPECT_TRUE(window.isVisible());
    }
    installPortFinder(nullptr);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keySequence(pathBox, commandKeys().constLast().key);   // Quit
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

// --- The folder the file dialogs start in ----------------------------------------

TEST_F(DesktopWindowTest, OpenAndSaveStartInTheFolderOfTheLastFileOpenedOrSaved)
{
    const QString first = copyOf(kWorkedExample, QStringLiteral("first/a.tsi"));
    const QString saved = scratch.filePath(QStringLiteral("second/b.csv"));
    QDir().mkpath(scratch.filePath(QStringLiteral("second")));
    const QString dropped = copyOf(kWorkedExample, QStringLiteral("third/c.tsi"));

    window.onOpen();   // nothing remembered: the working folder
    EXPECT_EQ(prompts.openStartFolder, QString());

    prompts.openAnswer = first;   // through the dialog
    window.onOpen();
    prompts.openAnswer.clear();
    window.onSave();
    EXPECT_EQ(prompts.saveStartFolder, QFileInfo(first).absolutePath());

    prompts.saveAnswer = saved;   // saved elsewhere
    window.onSave();
    prompts.saveAnswer.clear();
    window.onOpen();
    EXPECT_EQ(prompts.openStartFolder, QFileInfo(saved).absolutePath());

    window.openWhenFree(scratch.filePath(QStringLiteral("first/missing.tsi")));   // a failed open: no change
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.isEmpty(); }));
    window.openWhenFree(dropped);   // from outside
    ASSERT_TRUE(shows(dropped, 2));

    // Kept in the settings: a new window (a later run) starts there too.
    CZepaDlg later;
    ScriptedPrompts laterPrompts;
    later.onOpen();
    later.onSave();
    EXPECT_EQ(laterPrompts.openStartFolder, QFileInfo(dropped).absolutePath());
    EXPECT_EQ(laterPrompts.saveStartFolder, QFileInfo(dropped).absolutePath());
    EXPECT_EQ(QSettings().allKeys(), QStringList{QStringLiteral("lastFolder")});   // nothing else is stored

    // A remembered folder that is gone starts in the working folder again.
    QDir(scratch.filePath(QStringLiteral("third"))).removeRecursively();
    later.onOpen();
    EXPECT_EQ(laterPrompts.openStartFolder, QString());
}

// --- ID and Pin stay in view ----------------------------------------------------

class FrozenColumnsTest : public DesktopWindowTest {
protected:
    void SetUp() override
    {
        DesktopWindowTest::SetUp();
        window.openWhenFree(kWorkedExample);
        ASSERT_TRUE(shows(kWorkedExample, 2));
        list = window.findChild<ResultListWidget*>(QStringLiteral("resultList"));
        overlay = list->findChild<QTableView*>(QStringLiteral("frozenColumns"));
        ASSERT_NE(overlay, nullptr);
    }

    // The picture of the list's left part: ID and Pin with their headings.
    QImage leftPart() { return list->grab(QRect(0, 0, 1 + 45 + 50, list->height() - 20)).toImage(); }

    ResultListWidget* list = nullptr;
    QTableView* overlay = nullptr;
};

TEST_F(FrozenColumnsTest, StayAtTheSamePlaceWithTheSameCellsWhileTheListScrollsSideways)
{
    const QImage before = leftPart();
    const QRect idCell = list->visualRect(list->model()->index(1, 0));
    QScrollBar* sideways = list->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    for (int value : {sideways->maximum() / 2, sideways->maximum()}) {
        SCOPED_TRACE(value);
        sideways->setValue(value);
        QApplication::processEvents();
        EXPECT_NE(list->visualRect(list->model()->index(1, 0)), idCell);   // the list's own ID cell moved away
        const QPoint frozenCell =
            overlay->viewport()->mapTo(list, overlay->visualRect(list->model()->index(1, 0)).topLeft());
        EXPECT_EQ(frozenCell, list->viewport()->mapTo(list, idCell.topLeft()));
        EXPECT_EQ(leftPart(), before);
    }
    // The cells themselves and their widths are the list's own, unchanged.
    EXPECT_EQ(list->cellText(1, 0), "002");
    EXPECT_EQ(list->cellText(1, 1), "(08pin)");
    EXPECT_EQ(list->columnWidth(0), 45);
    EXPECT_EQ(list->columnWidth(1), 50);
    EXPECT_EQ(list->columnWidth(2), 360);
    EXPECT_EQ(overlay->columnWidth(0), 45);
    EXPECT_EQ(overlay->columnWidth(1), 50);
    for (int column = 2; column < 8; ++column)
        EXPECT_TRUE(overlay->isColumnHidden(column)) << column;
}

// The frozen cells are drawn exactly as the list draws its own: texts, grid,
// selection and the pass and fail marks. (The headings' right edge may differ:
// there "Pin" is the last heading.)
TEST_F(FrozenColumnsTest, DrawTheCellsAsTheListDrawsThem)
{
    const QRect cells(0, list->horizontalHeader()->height() + 1, 1 + 45 + 50, 3 * 20);
    const auto cellPicture = [&] { return list->grab(cells).toImage(); };
    // A straight cable and a crossed one: each passes against itself and fails against the other.
    zepa::ResultSet two{};
    two.count = 2;
    two.records[0] = zepa::test::RecordBuilder().pins(8).straight().sealed().build();
    two.records[1] = zepa::test::RecordBuilder().pins(8).link(1, 2).link(2, 1).sealed().build();
    window.showResults(two);
    const auto referenceTest = [&](int number) {
        window.chooseReference(*zepa::ReferenceChoice::ofTest(number, window.resultSet().records[number - 1]));
    };
    referenceTest(1);
    ASSERT_EQ(list->rowMark(0), zepa::RowMark::Pass);
    ASSERT_EQ(list->rowMark(1), zepa::RowMark::Fail);
    list->selectRow(1);
    QApplication::processEvents();
    const QImage frozen = cellPicture();
    overlay->hide();
    const QImage own = cellPicture();
    overlay->show();
    EXPECT_EQ(frozen, own);
    referenceTest(2);   // the marks change: the frozen cells follow
    ASSERT_EQ(list->rowMark(0), zepa::RowMark::Fail);
    const QImage changedFrozen = cellPicture();
    overlay->hide();
    EXPECT_EQ(changedFrozen, cellPicture());
    EXPECT_NE(changedFrozen, frozen);
    overlay->show();
}

TEST_F(FrozenColumnsTest, ClicksOnTheFrozenCellsSelectAndReachTheList)
{
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    QSignalSpy doubleClicked(list, &QAbstractItemView::doubleClicked);
    const QPoint pin = overlay->visualRect(list->model()->index(1, 1)).center();
    QTest::mouseClick(overlay->viewport(), Qt::LeftButton, {}, pin);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, {}));
    QTest::mouseDClick(overlay->viewport(), Qt::LeftButton, {}, pin);
    ASSERT_EQ(doubleClicked.size(), 1);
    EXPECT_EQ(doubleClicked.at(0).at(0).value<QModelIndex>(), list->model()->index(1, 1));

    // A context menu asked for on a frozen cell is asked of the list, on the same row.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy menu(list, &QWidget::customContextMenuRequested);
    QContextMenuEvent ask(QContextMenuEvent::Mouse, pin, overlay->viewport()->mapToGlobal(pin));
    QCoreApplication::sendEvent(overlay->viewport(), &ask);
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(list->indexAt(menu.at(0).at(0).toPoint()).row(), 1);
}

TEST_F(FrozenColumnsTest, ScrollUpAndDownTogether)
{
    zepa::ResultSet many{};
    many.count = 100;
    window.showResults(many);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->maximum() > 40; }));
    list->verticalScrollBar()->setValue(40);
    EXPECT_EQ(overlay->verticalScrollBar()->value(), 40);
    overlay->verticalScrollBar()->setValue(20);   // the wheel over the frozen cells
    EXPECT_EQ(list->verticalScrollBar()->value(), 20);
    EXPECT_EQ(overlay->rowAt(5), list->rowAt(5));
}

}   // namespace
