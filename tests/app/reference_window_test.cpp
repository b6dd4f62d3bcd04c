// The wiring inspector and the pass/fail marks in the real main window,
// offscreen: opening the inspector by mouse, Enter and the context menu, the
// inspector following the list, references chosen from the menu and from the
// inspector, and cell texts that no mark ever changes.

#include "app/zepa_dlg.h"
#include "inspect/wiring_inspector.h"
#include "model_testers.h"
#include "record_builder.h"
#include "results/reference_tally.h"
#include "scripted_prompts.h"
#include "ui/result_list_widget.h"
#include "ui/result_table_model.h"
#include "ui/row_mark_delegate.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using zepa::ReferenceChoice;
using zepa::RowMark;
using zepa::test::RecordBuilder;
using Cells = std::vector<std::vector<std::string>>;

// Drives the real main window with one fixed lot of six tests and checks how the list, the status
// bar summary, the context menu and the inspector agree. Each test starts from a shown, active
// window already holding lot(), then acts through synthetic mouse and key events or the window's
// own calls, and reads the result back from child widgets found by object name. Rows and records
// count from 0 while test numbers count from 1, so row 4 is test 005. The expected marks are
// listed in row order and rest on the exact cables in lot(), so a change there changes most
// expectations below.
constexpr RowMark P = RowMark::Pass, F = RowMark::Fail, N = RowMark::None;

// 001 and 002 straight 8 + ground, 003 empty, 004 damaged, 005 pin 5 open,
// 006 the list's grouping case (pin 1 to B01 and B02, pin 2 to B01 and B03).
zepa::ResultSet lot()
{
    zepa::ResultSet set{};
    set.count = 6;
    set.records[0] = RecordBuilder().pins(8).straight().groundsJoined();
    // An exact copy, so that a reference taken from test 001 passes a row other than its own.
    set.records[1] = set.records[0];
    set.records[2] = RecordBuilder().pins(0);
    set.records[3] = RecordBuilder().pins(255).straight();
    set.records[4] = RecordBuilder()
                         .pins(8)
                         .link(1, 1)
                         .link(2, 2)
                         .link(3, 3)
                         .link(4, 4)
                         .link(6, 6)
                         .link(7, 7)
                         .link(8, 8)
                         .groundsJoined();
    // The links are A01-B01, A01-B02, A02-B01, A02-B03 and A03-B03. They overlap through shared
    // pins, so a list that writes them as groups cannot show each single link. The grounds are not
    // joined here.
    set.records[5] = RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3).link(3, 3);
    return set;
}

class ReferenceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zepa::test::testTableModels<ResultTableModel>(window);
        window.show();
        window.activateWindow();
        // Focus and key handling depend on the window being active, and activation arrives through
        // the event loop. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.showResults(lot());
    }

    ResultListWidget& list() { return *window.findChild<ResultListWidget*>(QStringLiteral("resultList")); }
    QString summary() { return window.findChild<QLabel*>(QStringLiteral("referenceSummary"))->text(); }
    // Gives null for an inspector that was closed but still exists as well as for one never made,
    // so tests can treat closing as absence. Finding a second inspector fails the test.
    WiringInspector* inspector()
    {
        const QList<WiringInspector*> all = window.findChildren<WiringInspector*>();
        EXPECT_LE(all.size(), 1) << "one inspector window";
        return all.isEmpty() || !all[0]->isVisible() ? nullptr : all[0];
    }

    // A snapshot of the text in every cell, compared before and after a reference change to show
    // that marks stay out of the cells.
    Cells allCells()
    {
        Cells cells;
        for (int row = 0; row < list().rowCount(); ++row) {
            cells.emplace_back();
            for (int column = 0; column < list().columnCount(); ++column)
                cells.back().push_back(list().cellText(row, column));
        }
        return cells;
    }

    std::vector<RowMark> marks()
    {
        std::vector<RowMark> shown;
        for (int row = 0; row < list().rowCount(); ++row)
            shown.push_back(list().rowMark(row));
        return shown;
    }

    // Runs `act` on the context menu that `open` pops up, then closes the menu.
    void withMenu(const std::function<void()>& open, const std::function<void(QMenu&)>& act)
    {
        // open() has to block in the menu's own event loop until the menu closes, so the code
        // acting on the menu cannot simply follow it. The timer is started first and fires inside
        // that loop. If open() returns without a menu, `seen` is still false and the test fails.
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            // Stopped before `act` runs, since an action that spins the event loop would otherwise
            // let the timer call `act` a second time.
            poll.stop();
            seen = true;
            act(*menu);
            // Triggering an action from code does not close the menu, and open() would not return
            // while it stays up.
            if (menu->isVisible())
                menu->close();
        });
        poll.start();
        open();
        EXPECT_TRUE(seen) << "no menu popped up";
    }

    // A right click on row `row` of the list.
    void rightClickRow(int row)
    {
        // visualRect is in viewport coordinates, so the event goes to the viewport, with the
        // global position worked out from the same point. sendEvent is synchronous and returns
        // only when the menu's handling is over.
        const QPoint at = list().visualRect(list().model()->index(row, 2)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list().viewport()->mapToGlobal(at));
        QApplication::sendEvent(list().viewport(), &event);
    }

    // Picks the entry named `actionName` from row `row`'s context menu.
    void chooseFromMenu(int row, const char* actionName, QString* text = nullptr)
    {
        withMenu([&] { rightClickRow(row); },
                 [&](QMenu& menu) {
                     auto* action = menu.findChild<QAction*>(QString::fromLatin1(actionName));
                     // This ASSERT leaves only the lambda; withMenu still closes the menu, and the
                     // calling test goes on.
                     ASSERT_NE(action, nullptr) << actionName;
                     // Copied while the menu and its action still exist, and before triggering can
                     // change anything.
                     if (text)
                         *text = action->text();
                     action->trigger();
                 });
    }

    // Declared before the window, so the prompts exist when the window is built and are destroyed
    // after it.
    zepa::test::ScriptedPrompts prompts;
    CZepaDlg window;
};

TEST_F(ReferenceWindowTest, MenuReferenceMarksRowsWithoutChangingAnyCell)
{
    const Cells before = allCells();
    EXPECT_EQ(marks(), (std::vector<RowMark>{N, N, N, N, N, N}));
    EXPECT_EQ(summary(), QString()) << "the status bar stays as it was without a reference";

    QString text;
    chooseFromMenu(0, "useTestAsReferenceAction", &text);
    EXPECT_EQ(text, QStringLiteral("Use test 001 as reference"));
    // ofTest takes the test number, counted from 1, together with the record itself, and its
    // result has to be dereferenced.
    EXPECT_EQ(window.reference(), *ReferenceChoice::ofTest(1, lot().records[0]));
    // Rows 0 and 1 hold the same cable and pass. The empty row 2 and the damaged row 3 get no
    // mark; row 4 lacks a link and row 5 is wired differently, so both fail.
    EXPECT_EQ(marks(), (std::vector<RowMark>{P, P, N, N, F, F}));
    // The counts add up to five of the six tests: the empty one is in none of them.
    EXPECT_EQ(summary(), QStringLiteral("Reference: test 001 - 2 pass, 2 fail, 1 damaged"));
    EXPECT_EQ(allCells(), before);
    // The mark in a word too, for readers that see neither colour nor shape.
    EXPECT_EQ(list().model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("PASS"));
    EXPECT_EQ(list().model()->index(4, 0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("FAIL"));
    EXPECT_EQ(list().model()->index(2, 0).data(Qt::AccessibleDescriptionRole).toString(), QString());

    // Opened on the damaged row on purpose: the straight-through entries do not depend on the row
    // under the mouse.
    chooseFromMenu(3, "straightReferenceAction");
    // Plain straight-through has no joined grounds, so tests 001 and 002 now fail as well, giving
    // 4 fail.
    EXPECT_EQ(marks(), (std::vector<RowMark>{F, F, N, N, F, F}));
    EXPECT_EQ(summary(), QStringLiteral("Reference: straight-through - 0 pass, 4 fail, 1 damaged"));
    chooseFromMenu(1, "straightWithGroundReferenceAction");
    // With the ground added the reference matches the cable of test 001 again, and the marks
    // return to the first pattern.
    EXPECT_EQ(marks(), (std::vector<RowMark>{P, P, N, N, F, F}));
    EXPECT_EQ(allCells(), before);

    chooseFromMenu(4, "noReferenceAction");
    EXPECT_TRUE(window.reference().isNone());
    EXPECT_EQ(marks(), (std::vector<RowMark>{N, N, N, N, N, N}));
    EXPECT_EQ(summary(), QString());
    EXPECT_EQ(allCells(), before);
}

TEST_F(ReferenceWindowTest, EmptyAndDamagedTestsCannotBeTheReference)
{
    // For the empty and the damaged row the entry stays in the menu but is disabled, so it must be
    // found first and then checked.
    for (int row : {2, 3}) {
        withMenu([&] { rightClickRow(row); },
                 [&](QMenu& menu) {
                     auto* use = menu.findChild<QAction*>(QStringLiteral("useTestAsReferenceAction"));
                     ASSERT_NE(use, nullptr);
                     EXPECT_FALSE(use->isEnabled()) << row;
                 });
    }
    // Below the last row: the reference entries only.
    withMenu(
        [&] {
            // A point 30 pixels under the last row's bottom edge, where the list has no row for
            // the menu to refer to.
            const QPoint below(20, list().visualRect(list().model()->index(5, 0)).bottom() + 30);
            QContextMenuEvent event(QContextMenuEvent::Mouse, below, list().viewport()->mapToGlobal(below));
            QApplication::sendEvent(list().viewport(), &event);
        },
        [&](QMenu& menu) {
            EXPECT_EQ(menu.findChild<QAction*>(QStringLiteral("inspectAction")), nullptr);
            EXPECT_EQ(menu.findChild<QAction*>(QStringLiteral("useTestAsReferenceAction")), nullptr);
            EXPECT_NE(menu.findChild<QAction*>(QStringLiteral("noReferenceAction")), nullptr);
        });
}

// Colour is not the only carrier: in grey, a passing and a failing row's marks still differ.
TEST_F(ReferenceWindowTest, PassAndFailMarksDifferInShape)
{
    // Makes row 0 pass and row 4 fail, the two rows whose marks are compared below.
    window.chooseReference(ReferenceChoice::straightWithGround());
    const QImage shot = list().viewport()->grab().toImage();
    const auto markInGrey = [&](int row) {
        // The box comes from the same rowMarkRect helper for every row, in viewport coordinates,
        // which are also those of the grabbed picture at a device pixel ratio of 1.
        const QRect box = rowMarkRect(list().visualRect(list().model()->index(row, 0)));
        return shot.copy(box).convertToFormat(QImage::Format_Grayscale8);
    };
    // Darkest pixels in grey: where the tick or cross is drawn.
    const auto inked = [](const QImage& grey) {
        std::vector<bool> dark;
        // Pixels are stored line by line, so equal indexes in two results mean the same spot in
        // the box as long as both boxes have the same size.
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                dark.push_back(qGray(grey.pixel(x, y)) < 128);
        return dark;
    };
    const std::vector<bool> pass = inked(markInGrey(0)), fail = inked(markInGrey(4));
    EXPECT_NE(std::count(pass.begin(), pass.end(), true), 0) << "a tick is drawn";
    EXPECT_NE(std::count(fail.begin(), fail.end(), true), 0) << "a cross is drawn";
    // Not just their anti-aliased edges: a good part of the strokes lies apart.
    int apart = 0;
    for (std::size_t i = 0; i < pass.size() && i < fail.size(); ++i)
        apart += pass[i] != fail[i] ? 1 : 0;
    const auto inkedCount = [](const std::vector<bool>& dark) {
        return int(std::count(dark.begin(), dark.end(), true));
    };
    // Equal shapes would give 0 and shapes with no common pixel the full sum. With 30 dark pixels
    // in the tick and 36 in the cross, more than 22 must differ.
    EXPECT_GT(apart, (inkedCount(pass) + inkedCount(fail)) / 3);
    // The empty row gets no mark at all.
    const std::vector<bool> none = inked(markInGrey(2));
    EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
}

TEST_F(ReferenceWindowTest, DoubleClickEnterAndMenuOpenTheInspectorOnTheirRow)
{
    EXPECT_EQ(inspector(), nullptr);
    const QPoint cell = list().visualRect(list().model()->index(4, 2)).center();
    // What a double click delivers: a click, then the second press as a double click.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, cell);
    ASSERT_NE(inspector(), nullptr);
    EXPECT_EQ(inspector()->testNumber(), 5);

    // Closed between the steps, so that a visible inspector afterwards proves that the next way of
    // opening it worked. The main window then needs activation and focus back before it gets keys.
    inspector()->close();
    window.activateWindow();
    list().setFocus();
    list().setCurrentCell(1, 0);
    QTest::keyClick(&list(), Qt::Key_Return);
    ASSERT_NE(inspector(), nullptr);
    EXPECT_EQ(inspector()->testNumber(), 2);
    EXPECT_TRUE(window.isVisible()) << "Enter still leaves the main window open";

    inspector()->close();
    chooseFromMenu(5, "inspectAction");
    ASSERT_NE(inspector(), nullptr);
    EXPECT_EQ(inspector()->testNumber(), 6);
    // The grouping case: the inspector names B03, which the list never shows for pin 2.
    const QListWidget& links = *inspector()->findChild<QListWidget*>(QStringLiteral("linksList"));
    // This is the link(2, 3) of test 006. The cell text checked next puts A02 in the group with
    // B01 and B02, and B03 beside A03 only.
    EXPECT_FALSE(links.findItems(QStringLiteral("A02-B03"), Qt::MatchExactly).isEmpty());
    EXPECT_EQ(list().cellText(5, 2), "  A01-A02-B01-B02  A03-B03  AGD");
}

TEST_F(ReferenceWindowTest, TheInspectorFollowsTheCurrentRow)
{
    window.openInspector(0);
    ASSERT_NE(inspector(), nullptr);
    // The inspector is a window of its own and may have become the active one, so the list is
    // given the keyboard again.
    window.activateWindow();
    list().setFocus();
    // Starting at row 0, three presses reach rows 1 to 3. The empty test 003 and the damaged 004
    // are not skipped.
    for (int expected : {2, 3, 4}) {
        QTest::keyClick(&list(), Qt::Key_Down);
        ASSERT_NE(inspector(), nullptr);
        EXPECT_EQ(inspector()->testNumber(), expected);
    }
    // Damaged: a sentence in place of the picture.
    EXPECT_TRUE(inspector()->shown().diagram.terminals.empty());
    // Its own keys step through the list as well.
    inspector()->activateWindow();
    // Activation is asynchronous; without the wait the keys could arrive while the main window is
    // still active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == inspector(); }));
    // The other direction: the inspector moves from test 004 to 005, and the list's current row
    // must go along to 4.
    QTest::keyClick(inspector(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(inspector()->testNumber(), 5);
    EXPECT_EQ(list().currentRow(), 4);
    QTest::keyClick(inspector(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(list().currentRow(), 3);
}

TEST_F(ReferenceWindowTest, AReferenceChosenInTheInspectorReachesTheWindow)
{
    window.openInspector(4);
    ASSERT_NE(inspector(), nullptr);
    auto& chooser = *inspector()->findChild<QComboBox*>(QStringLiteral("referenceChooser"));
    chooser.setFocus();
    const int target = chooser.findText(QStringLiteral("Check against straight-through with ground"));
    ASSERT_GE(target, 0);
    // Steps with the arrow keys as a user would, so entries on the way are chosen too and only the
    // last one is checked. The ASSERT ends the loop if a key press does not change the entry,
    // which would otherwise repeat forever.
    while (chooser.currentIndex() != target) {
        const int from = chooser.currentIndex();
        QTest::keyClick(&chooser, from < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(chooser.currentIndex(), from) << "the chooser does not move";
    }

    EXPECT_EQ(window.reference(), ReferenceChoice::straightWithGround());
    EXPECT_EQ(marks(), (std::vector<RowMark>{P, P, N, N, F, F}));
    EXPECT_EQ(summary(), QStringLiteral("Reference: straight-through with ground - 2 pass, 2 fail, 1 damaged"));
    // The inspector shows the window's answer: test 005 against it.
    const QString verdict = inspector()->findChild<QLabel*>(QStringLiteral("verdict"))->text();
    EXPECT_TRUE(verdict.startsWith(QStringLiteral("FAIL: "))) << verdict.toStdString();
    // The chooser must still show the chosen entry after the window has taken the reference and
    // updated the inspector.
    EXPECT_EQ(chooser.currentText(), QStringLiteral("Check against straight-through with ground"));
}

TEST_F(ReferenceWindowTest, ShiftF10AndTheMenuKeyOpenTheMenuOfTheCurrentRow)
{
    list().setFocus();
    // No mouse position is involved, so the menu can learn its row only from the current cell: row
    // 4, test 005.
    list().setCurrentCell(4, 0);
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        QString text;
        withMenu([&] { QTest::keyClick(&list(), key, modifiers); },
                 [&](QMenu& menu) {
                     auto* use = menu.findChild<QAction*>(QStringLiteral("useTestAsReferenceAction"));
                     ASSERT_NE(use, nullptr);
                     // Kept for the check after the menu is gone; if the ASSERT above stops the
                     // lambda, the text stays empty and that check fails too.
                     text = use->text();
                 });
        EXPECT_EQ(text, QStringLiteral("Use test 005 as reference"));
    }
}

// New results: a test reference keeps its cable, and says it is from the earlier results.
TEST_F(ReferenceWindowTest, ATestReferenceOutlivesTheResultsItCameFrom)
{
    chooseFromMenu(4, "useTestAsReferenceAction");   // the cable with pin 5 open
    window.openInspector(5);
    zepa::ResultSet next{};
    next.count = 3;
    // Test 001 now has pin 5 connected, while 002 and 003 are the reference cable with pin 5 open.
    // That gives one fail and two passes, although the new results have no test 005.
    next.records[0] = lot().records[0];
    next.records[1] = lot().records[4];
    next.records[2] = lot().records[4];
    window.showResults(next);
    EXPECT_EQ(marks(), (std::vector<RowMark>{F, P, P}));
    // With no damaged test in the results, the summary leaves that part out.
    EXPECT_EQ(summary(), QStringLiteral("Reference: test 005 of the earlier results - 2 pass, 1 fail"));
    EXPECT_EQ(inspector(), nullptr) << "its test 006 is gone";

    // Row 1 exists both before and after the next load, so here the inspector must stay open on
    // the same test number.
    window.openInspector(1);
    window.showResults(next);
    ASSERT_NE(inspector(), nullptr) << "test 002 is still there";
    EXPECT_EQ(inspector()->testNumber(), 2);
}

}   // namespace
