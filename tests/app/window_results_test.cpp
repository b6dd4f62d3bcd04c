// The main window's results as a user meets them, offscreen: an upload that
// exists nowhere else is never lost on one key, new results start at their
// beginning, the list's keys, and what the status bar and message boxes say.

#include "../device/device_test_support.h"
#include "app/window_archive.h"
#include "app/zepa_dlg.h"
#include "device/comm_dlg.h"
#include "device/device_texts.h"
#include "device/qt_port_finder.h"
#include "emulator/tester_reply.h"
#include "files/file_messages.h"
#include "files/result_file.h"
#include "modal_dialog.h"
#include "model_testers.h"
#include "results/clock.h"
#include "results/local_time.h"
#include "scripted_prompts.h"
#include "ui/fitted_label.h"
#include "ui/result_list_widget.h"
#include "ui/result_table_model.h"
#include "ui/user_prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using zepa::test::ScriptedPrompts;
using zepa::test::withModalDialog;

const QString kWorkedExample = QStringLiteral(ZEPA_TEST_DATA_DIR "/files/worked_example.tsi");   // 2 rows

// Each test gets its own window and scripted prompts, which answer the questions and file choices
// that would otherwise wait for a user. Tests set the answers before they act and read the
// recorded questions and messages after.
class WindowResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window member is already constructed when this runs, so the clearing reaches only
        // what is read from the settings afterwards.
        QSettings().clear();
        zepa::test::testTableModels<ResultTableModel>(window);
        window.show();
        window.activateWindow();
        // Key and focus checks need an active window: a widget in an inactive one does not report
        // hasFocus().
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A result file of `set` in the scratch folder.
    QString fileOf(const zepa::ResultSet& set, const QString& name)
    {
        const QString path = scratch.filePath(name);
        const std::string bytes = zepa::writeResultFile(set);
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the caller opens the path. Binary mode keeps line-end bytes from being
        // translated.
        std::ofstream(path.toStdString(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

    // The window in front again after a way of closing it.
    void showAgain()
    {
        // Closing hides the window but the member lives on, so the same object with its results is
        // shown again.
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Found by object name, as are the other widgets in these tests, so a renamed widget must be
    // renamed here too.
    ResultListWidget& list() { return *window.findChild<ResultListWidget*>(QStringLiteral("resultList")); }
    QString origin() { return window.findChild<QLabel*>(QStringLiteral("resultsOrigin"))->text(); }

    // The order of these members matters: they are destroyed in reverse, so the window goes first,
    // while the prompts and the scratch folder still exist.
    ScriptedPrompts prompts;
    QTemporaryDir scratch;
    CZepaDlg window;
};

// --- An upload is never lost on one key --------------------------------------

// Discovery that finds nothing: the upload dialog opens and says so.
class NoTester final : public zepa::PortFinder {
public:
    bool findDevice(zepa::PortId&) override { return false; }
};

// Starts each test with 100 uploaded results that are kept nowhere, and a file of 3 results to
// replace them with. The tests then walk through the same list of ways to lose the upload and
// differ in the answer given to the question.
class UnsavedUploadTest : public WindowResultsTest {
protected:
    void SetUp() override
    {
        // The base part comes first, so the upload arrives in a window that is shown and active.
        WindowResultsTest::SetUp();
        installPortFinder(&noTester);
        window.showUploadedResults(zepa::generateResultSet(100), QStringLiteral("/dev/ttyUSB0"));
        // Three results, so that the count alone tells the file from the 100 of the upload.
        other = fileOf(zepa::generateResultSet(3), QStringLiteral("other.tsi"));
    }
    // The installed finder is a member of this fixture; it is taken out here, before the member is
    // destroyed, so no pointer to it stays behind.
    void TearDown() override { installPortFinder(nullptr); }

    // Each way the uploaded results could go, and whether they went.
    struct Way {
        const char* name;
        std::function<void(UnsavedUploadTest&)> act;
        // Asked after act has returned; true means the question let the action through.
        std::function<bool(UnsavedUploadTest&)> gone;
    };
    // The functions take the test as an argument and capture nothing of it, so the list can be
    // static and each test can run it on its own fixture.
    static std::vector<Way> ways()
    {
        const auto closed = [](UnsavedUploadTest& t) { return !t.window.isVisible(); };
        const auto showsOther = [](UnsavedUploadTest& t) {
            // Both are compared, so a changed path over the old results, or new results under an
            // old path, does not pass as replaced.
            return t.window.currentPath() == t.other && t.window.resultSet().count == 3;
        };
        return {
            {"Escape", [](UnsavedUploadTest& t) { QTest::keyClick(&t.list(), Qt::Key_Escape); }, closed},
            {"Ctrl+Q", [](UnsavedUploadTest& t) { QTest::keyClick(&t.list(), Qt::Key_Q, Qt::ControlModifier); },
             closed},
            {"the close box", [](UnsavedUploadTest& t) { t.window.close(); }, closed},
            {"Open",
             [](UnsavedUploadTest& t) {
                 // The file choice comes from the scripted answer, so no file dialog waits for a
                 // user.
                 t.prompts.openAnswer = t.other;
                 t.window.onOpen();
             },
             showsOther},
            {"a dropped or handed-over file",
             [](UnsavedUploadTest& t) {
                 // The wait after this call runs the event loop, so an open that is put off until
                 // the window is free has time to happen before gone is asked.
                 t.window.openWhenFree(t.other);
                 QTest::qWait(50);
             },
             showsOther},
            {"a new upload",
             [](UnsavedUploadTest& t) {
                 // Reset on each call, because the Save test runs this way three times in a row
                 // and an earlier true would hide a dialog that did not open.
                 t.uploadDialogOpened = false;
                 // The cast gives a null pointer, and so false, for a dialog of another type. With
                 // no tester to be found nothing is replaced here; reaching the upload dialog is
                 // what counts as letting the results go.
                 withModalDialog([&] { t.window.onUpload(); },
                                 [&](QDialog& dialog) { t.uploadDialogOpened = qobject_cast<CCommDlg*>(&dialog); });
             },
             [](UnsavedUploadTest& t) { return t.uploadDialogOpened; }},
        };
    }

    NoTester noTester;
    QString other;
    bool uploadDialogOpened = false;
};

TEST_F(UnsavedUploadTest, CancelKeepsThemAndAsksTheQuestion)
{
    // Nothing is restored between the ways: each one relies on Cancel having left the window open
    // with the 100 results, so a way that lets them go spoils the next pass too.
    for (const Way& way : ways()) {
        SCOPED_TRACE(way.name);
        // Emptied before each way, so the comparison below demands exactly one question, and not
        // one left from the way before.
        prompts.questions.clear();
        prompts.discardAnswer = DiscardAnswer::Cancel;
        way.act(*this);
        EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("Discard the 100 uploaded results?")});
        EXPECT_FALSE(way.gone(*this));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.resultSet().count, 100);
    }
}

TEST_F(UnsavedUploadTest, DiscardLetsThemGo)
{
    for (const Way& way : ways()) {
        SCOPED_TRACE(way.name);
        // The first ways close the window and the later ones replace its results, so each pass
        // shows the window again and puts a new upload in it.
        showAgain();
        window.showUploadedResults(zepa::generateResultSet(100), QStringLiteral("/dev/ttyUSB0"));
        prompts.questions.clear();
        prompts.discardAnswer = DiscardAnswer::Discard;
        way.act(*this);
        // One question for each way: a second one, for instance from both the key and the closing
        // it causes, would fail here.
        EXPECT_EQ(prompts.questions.size(), 1);
        EXPECT_TRUE(way.gone(*this));
    }
}

// Save runs the normal Save; a cancelled or failed one discards nothing.
TEST_F(UnsavedUploadTest, SaveKeepsThemFirstAndOnlyThenLetsThemGo)
{
    // Each way is tried three times on the same upload: with the Save dialog cancelled, with a
    // Save that fails, and with one that succeeds. Only the third may let the results go.
    prompts.discardAnswer = DiscardAnswer::Save;
    for (const Way& way : ways()) {
        SCOPED_TRACE(way.name);
        showAgain();
        window.showUploadedResults(zepa::generateResultSet(100), QStringLiteral("/dev/ttyUSB0"));

        // Emptied on each pass, because the pass before left the path of its successful Save here.
        prompts.saveAnswer.clear();   // the Save dialog cancelled
        way.act(*this);
        EXPECT_FALSE(way.gone(*this));
        // The scratch folder has no folder of that name, so the file cannot be created.
        prompts.saveAnswer = scratch.filePath(QStringLiteral("missing/folder/kept.tsi"));   // Save fails
        way.act(*this);
        EXPECT_FALSE(way.gone(*this));
        // "Save file failed!", then the file and why on a line of its own.
        EXPECT_TRUE(prompts.messages.value(prompts.messages.size() - 1)
                        .startsWith(QString::fromLatin1(zepa::kSaveFileFailedMessage)));
        // Checked after both attempts without a file: the upload is still whole before the Save
        // that succeeds.
        EXPECT_EQ(window.resultSet().count, 100);

        // The way's name is part of the file name, as in "kept Escape.tsi", so the file read back
        // below was written by this pass and not by an earlier one.
        const QString kept = scratch.filePath(QStringLiteral("kept %1.tsi").arg(way.name));
        prompts.saveAnswer = kept;
        way.act(*this);
        EXPECT_TRUE(way.gone(*this));
        zepa::ResultSet saved{};
        // Read back from the disk, since a closed window alone does not prove that the results
        // were written.
        ASSERT_EQ(zepa::readResultFile(kept.toStdString(), saved), zepa::ReadOutcome::Opened);
        EXPECT_EQ(saved.count, 100);
    }
}

TEST_F(UnsavedUploadTest, SavedOrArchivedResultsAndResultsFromAFileAreNeverAskedAbout)
{
    const struct {
        const char* name;
        // What is done to the upload before the test tries to leave it.
        std::function<void()> keep;
    } cases[] = {
        {"saved",
         [&] {
             prompts.saveAnswer = scratch.filePath(QStringLiteral("saved.csv"));   // a report counts as saved
             window.onSave();
         }},
        {"archived", [&] { window.markShownResultsArchived(); }},
        {"from a file", [&] { window.openResultFile(kWorkedExample); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showAgain();
        window.showUploadedResults(zepa::generateResultSet(100), QStringLiteral("/dev/ttyUSB0"));
        // The third case opens a file over the unsaved upload, which asks the question itself;
        // Discard lets it through.
        prompts.discardAnswer = DiscardAnswer::Discard;
        c.keep();
        // Cleared only after keep has run, so the question of the file case does not count against
        // it.
        prompts.questions.clear();
        // From here a question would be answered with Cancel: the other file would not open and
        // the path check below would fail, besides the question being recorded.
        prompts.discardAnswer = DiscardAnswer::Cancel;
        window.openResultFile(other);
        EXPECT_EQ(window.currentPath(), other);
        // Leaving is tried twice: the open above replaces the kept results, and Escape then closes
        // the window on results that came from a file.
        QTest::keyClick(&list(), Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(prompts.questions.isEmpty());
    }
}

// The real upload dialog on the tester emulator: the results it hands back are
// the upload the window asks about, and the status bar says where they came from.
TEST_F(WindowResultsTest, ARealUploadIsAskedAboutAndNamedInTheStatusBar)
{
    auto emulator = zepa::test::startEmulator({zepa::generateResultSet(100), {}, 0});
    ASSERT_NE(emulator, nullptr);
    // Names the emulator's end of the line directly, so the upload dialog talks to the emulator
    // and to no real port.
    zepa::test::FixedPortFinder finder(emulator->slavePath());
    installPortFinder(&finder);
    // Set before onUpload, which does not return until the dialog is done. The connection's
    // success message is answered with a click on Upload; other messages of that dialog, including
    // the one at the end or one about a failure, close it.
    prompts.whileMessageIsShown = [&](QWidget* owner, const QString& text) {
        // Messages owned by another window, or by none, are left alone.
        auto* dialog = qobject_cast<CCommDlg*>(owner);
        if (dialog == nullptr)
            return;
        // Both answers are queued with a zero timer tied to the dialog, so they run from the event
        // loop once this function has returned, and are dropped if the dialog is destroyed first.
        if (text == QString::fromStdString(zepa::kConnectionSuccessText))
            QTimer::singleShot(0, dialog, [dialog] { dialog->uploadButton().click(); });
        else
            QTimer::singleShot(0, dialog, &QDialog::reject);
    };
    // Taken before the upload because the minute may turn while it runs: one that starts at 10:42
    // and ends at 10:43 may show either time, and both are accepted below.
    const std::int64_t before = zepa::nowSeconds();
    window.onUpload();
    // The finder is a local object, so it is taken out before the assertions, which may leave the
    // function early.
    installPortFinder(nullptr);
    // On a failure the messages shown during the upload are printed, which tell where it stopped.
    ASSERT_EQ(window.resultSet().count, 100) << prompts.messages.join(QLatin1Char('|')).toStdString();
    const QString device = QString::fromStdString(emulator->slavePath());
    const QString at = QString::fromStdString(zepa::formatLocalTime(before, "%H:%M"));
    const QString atLatest = QString::fromStdString(zepa::formatLocalTime(zepa::nowSeconds(), "%H:%M"));
    EXPECT_TRUE(origin() == QStringLiteral("Uploaded from %1 at %2, not saved").arg(device, at)
                || origin() == QStringLiteral("Uploaded from %1 at %2, not saved").arg(device, atLatest))
        << origin().toStdString();
    EXPECT_EQ(window.pathEdit().text(), QString());   // the path row still names the last file: none

    prompts.discardAnswer = DiscardAnswer::Cancel;
    QTest::keyClick(&list(), Qt::Key_Escape);
    EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("Discard the 100 uploaded results?")});
    EXPECT_TRUE(window.isVisible());

    prompts.saveAnswer = scratch.filePath(QStringLiteral("uploaded.tsi"));
    window.onSave();
    // Only the ending is compared, as the time before it depends on when the test ran.
    EXPECT_TRUE(origin().endsWith(QStringLiteral(", saved"))) << origin().toStdString();
    window.openResultFile(kWorkedExample);
    EXPECT_EQ(origin(), QString());
}

// --- New results start at their beginning ------------------------------------

TEST_F(WindowResultsTest, NewResultsStartScrolledToTheLeftAndTheTop)
{
    // A hundred rows are the view to scroll away in, and two rows are a list much shorter than the
    // place scrolled to.
    const QString hundred = fileOf(zepa::generateResultSet(100), QStringLiteral("hundred.tsi"));
    const QString two = fileOf(zepa::generateResultSet(2), QStringLiteral("two.tsi"));
    const struct {
        const char* name;
        std::function<void()> bringNewResults;
    } cases[] = {
        {"Open",
         [&] {
             prompts.openAnswer = two;
             window.onOpen();
         }},
        {"a dropped or handed-over file",
         [&] {
             window.openWhenFree(two);
             QTest::qWait(50);
         }},
        {"an upload", [&] { window.showUploadedResults(zepa::generateResultSet(100), QStringLiteral("COM3")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case leaves an unsaved upload, so opening the hundred results after the loop
        // asks about it; Discard lets that open through.
        prompts.discardAnswer = DiscardAnswer::Discard;
        window.openResultFile(hundred);
        list().setFocus();
        QScrollBar& sideways = *list().horizontalScrollBar();
        QScrollBar& down = *list().verticalScrollBar();
        // The scroll range is worked out when the view is laid out, which may come after the open
        // returns; until then there is nowhere to scroll to.
        ASSERT_TRUE(QTest::qWaitFor([&] { return down.maximum() > 0; }));
        // Moves the current cell to the far corner as well as the view, so that a current cell
        // kept from the old results would show as a scrolled list.
        QTest::keyClick(&list(), Qt::Key_End, Qt::ControlModifier);   // the last row's last column
        sideways.setValue(sideways.maximum());
        down.setValue(down.maximum());
        // Without these two checks a list that never scrolled would pass the zeros below.
        ASSERT_GT(sideways.value(), 0);
        ASSERT_GT(down.value(), 0);
        c.bringNewResults();
        EXPECT_EQ(sideways.value(), 0);
        EXPECT_EQ(down.value(), 0);
        EXPECT_EQ(list().rowAt(0), 0);
        // 45 + 50 + 1 = 96 lies just inside the third column, index 2, when the list is not
        // scrolled. The two frozen columns stay in place in any case, so the column beside them is
        // the one that tells.
        EXPECT_EQ(list().columnAt(45 + 50 + 1), 2) << "the first wiring column beside the frozen ones";
        // The columns keep their widths whatever the rows.
        EXPECT_EQ(list().columnWidth(0), 45);
        EXPECT_EQ(list().columnWidth(1), 50);
        EXPECT_EQ(list().columnWidth(2), 360);
    }
    // The same change once more, from the far corner of a hundred rows to two, with the events run
    // in between so that a picture shows the painted state. It is saved only when
    // ZEPA_SCREENSHOT_DIR is set.
    window.openResultFile(hundred);
    QTest::qWait(20);
    QTest::keyClick(&list(), Qt::Key_End, Qt::ControlModifier);
    QTest::qWait(20);
    window.openResultFile(two);
    QTest::qWait(20);
    const QString shot = qEnvironmentVariable("ZEPA_SCREENSHOT_DIR");
    if (!shot.isEmpty())
        window.grab().save(QDir(shot).filePath(QStringLiteral("list-after-another-file.png")));
}

// --- Keys and focus ------------------------------------------------------------

TEST_F(WindowResultsTest, TabKeysLeaveTheListAndArrowsMoveWithinIt)
{
    window.openResultFile(kWorkedExample);
    // Before the list comes the Open button at the path row's right; after it,
    // the status bar's lot item, the window's last control.
    QWidget& openButton = *window.findChild<QWidget*>(QStringLiteral("openButton"));
    QWidget& lotItem = *window.findChild<QWidget*>(QStringLiteral("lotItem"));
    const struct {
        const char* name;
        // Qt reports Shift+Tab as Key_Backtab, so the backward cases send that key together with
        // the Shift modifier.
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* next;
    } cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, &lotItem},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, &openButton},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, &lotItem},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, &openButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list().setFocus();
        // A known start cell, so that a Tab key that steps through cells instead of leaving the
        // list is seen below.
        list().setCurrentCell(0, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list().hasFocus(); }));
        QTest::keyClick(&list(), c.key, c.modifiers);
        // If the focus went elsewhere, the failure names the widget that has it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.next->hasFocus(); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        EXPECT_EQ(list().currentIndex(), list().model()->index(0, 0)) << "the list's cell stays";
        // Leaving the list must not scroll it sideways either.
        EXPECT_EQ(list().horizontalScrollBar()->value(), 0);
    }
    // Tab from the path row's Open button comes back to the list.
    openButton.setFocus();
    QTest::keyClick(&openButton, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list().hasFocus(); }));
    // From row 0 to row 1, the last of the example's two rows: the arrow moves the cell that the
    // Tab keys left alone.
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(list().currentRow(), 1);
}

TEST_F(WindowResultsTest, TheRowMenuFromTheKeyboardOpensWithItsFirstEntryActive)
{
    // An open menu may hold up the key click that opened it, so the menu is watched and answered
    // from timers, which keep firing in its event loop.
    window.openResultFile(kWorkedExample);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}, {"the menu key", Qt::Key_Menu, Qt::NoModifier}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list().setFocus();
        // Row 1 and not 0, so the menu is opened away from the list's first row.
        list().setCurrentCell(1, 0);
        // New for each pass, so the name found with the first key cannot stand in for the second.
        QString active;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            if (!menu->activeAction())
                return;   // not yet, or never: the test fails below after the timeout
            // Read before Enter is sent, because Enter closes the menu and its active entry is
            // gone with it.
            active = menu->activeAction()->objectName();
            QTest::keyClick(menu, Qt::Key_Return);   // Enter takes the active entry
        });
        // Ends a pass in which no entry becomes active: after two seconds the popup is closed, the
        // name stays empty and the comparison fails, instead of the test hanging.
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        timeout.start(2000);
        poll.start();
        withModalDialog([&] { QTest::keyClick(&list(), c.key, c.modifiers); }, [](QDialog&) {});
        poll.stop();
        EXPECT_EQ(active, QStringLiteral("inspectAction"));
        // Enter opened the inspector on the current row.
        QWidget* inspector = nullptr;
        // The inspector is looked for among the top-level windows by name. It must also be
        // visible, as a closed one can still exist hidden.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("wiringInspector") && top->isVisible())
                inspector = top;
        EXPECT_NE(inspector, nullptr);
        // Closed before the next key, so the next pass cannot find this one and take it for its
        // own.
        if (inspector)
            inspector->close();
    }
}

// With the list scrolled sideways, a rule still ends the frozen "Pin" heading.
TEST_F(WindowResultsTest, TheFrozenHeadingsEndWithARuleWhileTheListScrollsSideways)
{
    window.openResultFile(kWorkedExample);
    QHeaderView& headings = *list().horizontalHeader();
    // The strip of headings before any scrolling is the pattern that the scrolled one must match.
    const QImage still = list().grab(QRect(0, 0, list().width(), headings.height())).toImage();
    // A third of the range puts other columns under the frozen ones without reaching either end.
    list().horizontalScrollBar()->setValue(list().horizontalScrollBar()->maximum() / 3);
    QApplication::processEvents();
    const QImage scrolled = list().grab(QRect(0, 0, list().width(), headings.height())).toImage();
    const QString shot = qEnvironmentVariable("ZEPA_SCREENSHOT_DIR");
    if (!shot.isEmpty())
        window.grab().save(QDir(shot).filePath(QStringLiteral("list-scrolled-sideways.png")));
    // Unscrolled, the list's own rule ends the Pin heading at x = 1 + 45 + 50 - 1.
    const int ruleX = list().frameWidth() + 45 + 50 - 1;
    // Halfway down the headings, away from the lines at their top and bottom edges.
    const int y = headings.height() / 2;
    // Guards the comparison below: with a frame of 1 the rule is at x = 95 and is compared with x
    // = 92, inside the heading. If the two had the same colour there would be no rule to see, and
    // equal pictures would prove nothing.
    ASSERT_NE(still.pixel(ruleX, y), still.pixel(ruleX - 3, y)) << "the rule seen unscrolled";
    EXPECT_EQ(scrolled.pixel(ruleX, y), still.pixel(ruleX, y));
    // The width is ruleX + 1 because the columns of pixels count from 0, so the strip holds both
    // frozen headings and the rule itself.
    EXPECT_EQ(scrolled.copy(0, 0, ruleX + 1, headings.height()), still.copy(0, 0, ruleX + 1, headings.height()));
}

// --- What the status bar and message boxes say ---------------------------------

TEST_F(WindowResultsTest, AHandedOverPortIsNamedInTheStatusBar)
{
    window.showUploadPort(QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(window.findChild<QStatusBar*>(QStringLiteral("statusBar"))->currentMessage(),
              QStringLiteral("Upload will use /dev/ttyUSB7"));
}

TEST(MessageBoxes, AreWideEnoughForTheirCaption)
{
    // The real prompts and not the scripted ones, so actual message boxes open and have a size to
    // measure.
    QtUserPrompts real;
    // Measured in bold, the wider form that a title bar may use, so a box that passes also has
    // room for a plain caption.
    const QFontMetrics bold = [] {
        QFont font = QApplication::font();
        font.setBold(true);
        return QFontMetrics(font);
    }();
    const int captionWidth = bold.horizontalAdvance(kProgramCaption);
    const struct {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"a message", [&] { real.message(nullptr, QStringLiteral("OK")); }},
        {"the question", [&] { real.askToDiscard(nullptr, QStringLiteral("Discard the 1 uploaded result?")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0;
        QString title;
        // The size and title are copied while the box is open, because the box belongs to the call
        // that shows it and cannot be asked afterwards.
        withModalDialog(c.show, [&](QDialog& box) {
            width = box.width();
            title = box.windowTitle();
            const QString shot = qEnvironmentVariable("ZEPA_SCREENSHOT_DIR");
            if (!shot.isEmpty())
                box.grab().save(
                    QDir(shot).filePath(QStringLiteral("message-box-%1.png").arg(c.name).replace(' ', '-')));
        });
        EXPECT_EQ(title, kProgramCaption);
        // The caption, the title bar's icon and three boxes of about 30 pixels each.
        EXPECT_GE(width, captionWidth + 4 * 30);
    }
}

TEST(MessageBoxes, TheQuestionsButtonsAnswerIt)
{
    QtUserPrompts real;
    const struct {
        QMessageBox::StandardButton button;
        DiscardAnswer answer;
    } cases[] = {{QMessageBox::Save, DiscardAnswer::Save},
                 {QMessageBox::Discard, DiscardAnswer::Discard},
                 {QMessageBox::Cancel, DiscardAnswer::Cancel}};
    // Each button is clicked on a box of its own, since the click closes it and ends the call that
    // waits for the answer.
    for (const auto& c : cases) {
        DiscardAnswer answer = DiscardAnswer::Save;
        withModalDialog([&] { answer = real.askToDiscard(nullptr, QStringLiteral("Discard?")); },
                        [&](QDialog& dialog) {
                            // The cast is not checked: it relies on askToDiscard showing a
                            // QMessageBox, and the click below on that box having all three
                            // standard buttons.
                            auto& box = static_cast<QMessageBox&>(dialog);
                            box.button(c.button)->click();
                        });
        EXPECT_EQ(answer, c.answer) << int(c.button);
    }
    // Escape is Cancel.
    DiscardAnswer answer = DiscardAnswer::Save;
    // The answer starts as Save, so an Escape that gave no answer at all would not be taken for
    // Cancel.
    withModalDialog([&] { answer = real.askToDiscard(nullptr, QStringLiteral("Discard?")); },
                    [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(answer, DiscardAnswer::Cancel);
}

}   // namespace

// At the window's first width, 720 px, each status text fits its label: a
// shorter form where the whole one does not fit, never a cut word, and the
// whole text in the label's tool tip.
TEST_F(WindowResultsTest, StatusTextsFitTheStatusBarAtTheFirstWidth)
{
    // Only the width is set; the height stays as the window chose it.
    window.resize(720, window.height());
    window.showUploadedResults(zepa::generateResultSet(100), QStringLiteral("/dev/pts/0"));
    window.chooseReference(zepa::ReferenceChoice::straightWithGround());
    // Filled in by hand so that no archive is needed: 100 tests, all failed, stored and checked.
    // archivedText turns it into the label's text.
    ArchiveReport report;
    report.stored = true;
    report.checked = true;
    report.counts.fail = 100;
    report.tests = 100;
    window.findChild<QLabel*>(QStringLiteral("archiveSummary"))->setText(archivedText(report));
    // Gives the origin label its archived ending, so the three labels are filled at the same time
    // and compete for the same width.
    window.markShownResultsArchived();
    // Lets the pending layout finish, as the widths compared below must be the final ones.
    QApplication::processEvents();
    // A window whose contents need more room could refuse 720 pixels, and the fit would then be
    // measured at a greater width.
    ASSERT_EQ(window.width(), 720);

    for (const char* name : {"referenceSummary", "archiveSummary", "resultsOrigin"}) {
        SCOPED_TRACE(name);
        const QLabel* label = window.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr);
        // A FittedLabel may show less than its text, so its shown form is asked for; a plain label
        // shows its text as it is.
        const auto* fitted = dynamic_cast<const FittedLabel*>(label);
        const QString shown = fitted ? fitted->shownText() : label->text();
        ASSERT_FALSE(shown.isEmpty());
        // Compares the width of the shown text in the label's own font with the room inside its
        // margins.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width()) << shown.toStdString();
        // Whole words of the whole text only.
        const QStringList words = label->text().split(QLatin1Char(' '));
        // The ellipsis is taken off first, then each shown word must occur in the whole text. A
        // word cut short, such as "Uploa" for "Uploaded", is not in that list and fails.
        for (const QString& word : QString(shown).remove(QStringLiteral("\u2026")).split(QLatin1Char(' ')))
            EXPECT_TRUE(words.contains(word)) << word.toStdString();
        if (fitted)
            EXPECT_EQ(label->toolTip(), label->text());
    }
    // "Uploaded from " has 14 characters and "/dev/pts/0" has 10, which makes 24. What follows
    // holds the time of the upload, which differs from run to run.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("resultsOrigin"))->toolTip().left(24),
              QStringLiteral("Uploaded from /dev/pts/0"));

    if (const QString shot = qEnvironmentVariable("ZEPA_SCREENSHOT_DIR"); !shot.isEmpty())
        window.grab().save(QDir(shot).filePath(QStringLiteral("status-bar-720.png")));
}
