// The main window as the user meets it, offscreen: where its parts sit, the
// list's columns and rows, the keys, the tool bar and the About box.

#include "app/about_dlg.h"
#include "app/window_archive.h"
#include "app/zepa_app.h"
#include "app/zepa_dlg.h"
#include "modal_dialog.h"
#include "model_testers.h"
#include "record_builder.h"
#include "results/result_record.h"
#include "results/result_row.h"
#include "ui/dialog_units.h"
#include "ui/result_list_widget.h"
#include "ui/result_table_model.h"
#include "ui/user_prompts.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>

namespace {

using zepa::test::withModalDialog;

// Answers every prompt with "cancel", so a command run by mistake never blocks.
class CancellingPrompts final : public UserPrompts {
public:
    // Returns a null path, which stands for the user cancelling the file dialog. The call is still
    // counted, so a test can tell that a command got as far as asking.
    QString openFileName(QWidget*, const QString&, const QString&) override
    {
        ++calls;
        return {};
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        ++calls;
        return {};
    }
    // A plain message has no answer to give, so counting it is all there is to do; a real box
    // would wait for a click that no test makes.
    void message(QWidget*, const QString&) override { ++calls; }
    bool choosePrinter(QWidget*, QPrinter&) override
    {
        ++calls;
        return false;
    }
    DiscardAnswer askToDiscard(QWidget*, const QString&) override
    {
        ++calls;
        return DiscardAnswer::Cancel;
    }
    // Prompts of every kind add to this one counter. A test that expects a key or click to start
    // no command checks that it is still 0.
    int calls = 0;
};

// A cable whose pin n reaches only pin n at the other end. No ground link is set, so the list
// shows "AGD" standing alone after the pins.
zepa::ResultRecord straightRecord(int pins)
{
    // Value-initialised, so link bits not set below are zero and the checksum does not depend on
    // leftover memory.
    zepa::ResultRecord record{};
    record.pinCount = std::uint8_t(pins);
    // Pins count from 0 here and each takes one bit, eight to a byte, lowest bit first. The tenth
    // pin is index 9: byte 9 / 8 = 1, bit 9 % 8 = 1, so linkMap[1] becomes 2.
    for (int pin = 0; pin < pins; ++pin)
        record.groups[pin].linkMap[pin / 8] = std::uint8_t(1u << (pin % 8));
    // Comes last because it is computed from the filled record; a link or pin count changed
    // afterwards would leave it stale.
    record.checksum = zepa::computeChecksum(record);
    return record;
}

// The widest text of `length` characters among the pieces the wiring analysis
// writes: "  Ann" and "  AGD" (5), "-Ann", "-Bnn", "-AGD" and "-BGD" (4).
QString widestPiece(const QFontMetrics& metrics, int length)
{
    // The digits of a proportional face may differ in width, so every possible piece is built and
    // measured instead of assuming which number is widest.
    QStringList forms;
    // Two characters follow the prefix, so "  A" gives pieces of 5 and "-A" or "-B" pieces of 4.
    // Any length other than 5 is treated as 4.
    const QStringList prefixes = length == 5 ? QStringList{"  A"} : QStringList{"-A", "-B"};
    for (const QString& prefix : prefixes) {
        forms << prefix + "GD";
        for (int pin = 1; pin <= 41; ++pin)
            forms << prefix + QString::number(pin).rightJustified(2, QLatin1Char('0'));
    }
    // Starts empty with an advance of 0, so the first form replaces it; among equally wide forms
    // the first one stays.
    QString widest;
    for (const QString& form : forms)
        if (metrics.horizontalAdvance(form) > metrics.horizontalAdvance(widest))
            widest = form;
    return widest;
}

// The widest 64-character run of pieces in any mix: 64 = 4 a + 5 b.
QString widestWiringText(const QFontMetrics& metrics)
{
    QString widest;
    // Only multiples of 4 leave a remainder that pieces of 4 can fill. The mixes tried are 0 fives
    // with 16 fours, 4 with 11, 8 with 6, and 12 with 1: 12 * 5 + 1 * 4 = 64.
    for (int fives = 0; fives * 5 <= 64; ++fives) {
        if ((64 - 5 * fives) % 4 != 0)
            continue;
        // The order of the pieces does not matter for a width bound, so all fives come first. The
        // result need not be a wiring text that a real cable could produce.
        const QString text =
            widestPiece(metrics, 5).repeated(fives) + widestPiece(metrics, 4).repeated((64 - 5 * fives) / 4);
        if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
            widest = text;
    }
    return widest;
}

// Each test gets its own shown and active window, with prompts that cancel. The window is a
// member, so it is constructed before SetUp installs the prompts; they are in place before the
// test body sends any key or click.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserPrompts::install(&prompts);
        zepa::test::testTableModels<ResultTableModel>(window);
        window.show();
        window.activateWindow();
        // Keyboard focus exists only in the active window, so without this wait the hasFocus
        // checks and the key tests would depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The installed pointer refers to a member of this fixture, so it is withdrawn before the
    // fixture is destroyed.
    void TearDown() override { UserPrompts::install(nullptr); }

    // Finds a part at any depth by object name and type. Asking for a base class works too:
    // part<QWidget>("pathEdit") finds the line edit.
    template <typename T>
    T& part(const char* name)
    {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // The tool bar makes a button for each action it holds, and that button carries no name of its
    // own here, so it is reached through its action.
    QToolButton& toolButton(const char* actionName)
    {
        auto* button =
            qobject_cast<QToolButton*>(part<QToolBar>("toolBar").widgetForAction(&part<QAction>(actionName)));
        EXPECT_NE(button, nullptr) << actionName;
        return *button;
    }

    bool resizeTo(QSize size)
    {
        window.resize(size);
        // The window never goes below 480 x 360, so the size to wait for is the larger of the two
        // in each direction: 300 x 200 asked for means 480 x 360 awaited, while 800 x 600 is
        // awaited unchanged.
        return QTest::qWaitFor([&] { return window.size() == size.expandedTo(QSize(480, 360)); });
    }

    CancellingPrompts prompts;
    CZepaDlg window;
};

// One window size and the geometry expected of each part, as x, y, width and height in the
// coordinates of the part's parent.
struct LayoutCase {
    const char* name;
    QSize requested;
    QRect toolBar, pathEdit, openButton, strip, list, statusBar;
};

// For a window W wide and H high, the tool bar is W - 6 wide, the path field W - 80, the strip and
// the list W - 20. The button starts at W - 65, the list is H - 118 high and the status bar starts
// at H - 15. At 800 x 600 the list is therefore 780 x 482. A new case must follow the same sums.
const LayoutCase kLayoutCases[] = {
    {"800x600",
     {800, 600},
     {3, 3, 794, 42},
     {10, 53, 720, 20},
     {735, 53, 50, 20},
     {10, 83, 780, 2},
     {10, 93, 780, 482},
     {0, 585, 800, 15}},
    {"1280x700",
     {1280, 700},
     {3, 3, 1274, 42},
     {10, 53, 1200, 20},
     {1215, 53, 50, 20},
     {10, 83, 1260, 2},
     {10, 93, 1260, 582},
     {0, 685, 1280, 15}},
    {"minimum",
     {480, 360},
     {3, 3, 474, 42},
     {10, 53, 400, 20},
     {415, 53, 50, 20},
     {10, 83, 460, 2},
     {10, 93, 460, 242},
     {0, 345, 480, 15}},
    {"below minimum stays at minimum",
     {300, 200},
     {3, 3, 474, 42},
     {10, 53, 400, 20},
     {415, 53, 50, 20},
     {10, 83, 460, 2},
     {10, 93, 460, 242},
     {0, 345, 480, 15}},
};

TEST_F(MainWindowTest, EveryPartSitsWhereTheLayoutPutsItAtEverySize)
{
    // One window goes through all sizes in order, so growing and shrinking are both covered. The
    // last request leaves the size as the case before it set it, and the parts must not move
    // either.
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(resizeTo(c.requested));
        EXPECT_EQ(part<QToolBar>("toolBar").geometry(), c.toolBar);
        EXPECT_EQ(part<QLineEdit>("pathEdit").geometry(), c.pathEdit);
        EXPECT_EQ(part<QPushButton>("openButton").geometry(), c.openButton);
        EXPECT_EQ(part<QWidget>("separatorStrip").geometry(), c.strip);
        EXPECT_EQ(part<ResultListWidget>("resultList").geometry(), c.list);
        EXPECT_EQ(part<QStatusBar>("statusBar").geometry(), c.statusBar);
    }
}

TEST_F(MainWindowTest, StartsEmptyWithItsCaptionAndIcon)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ZEPA-k Series"));
    EXPECT_FALSE(window.windowIcon().pixmap(32, 32).isNull());
    EXPECT_EQ(window.resultSet().count, 0);
    EXPECT_TRUE(window.currentPath().isEmpty());
    EXPECT_EQ(window.resultList().rowCount(), 0);
    EXPECT_GE(window.width(), 480);
    EXPECT_GE(window.height(), 360);
}

TEST_F(MainWindowTest, ListHasEightLeftAlignedColumnsWithGridLines)
{
    // The trailing space in "ID " belongs to the expected caption.
    const QStringList headers = {"ID ",       "Pin",       "Pin State", "Pin State",
                                 "Pin State", "Pin State", "Pin State", "Pin State"};
    // Together 45 + 50 + 6 * 360 = 2255 pixels, far wider than the window in these tests, so the
    // right-hand columns are reached only by scrolling.
    const int widths[] = {45, 50, 360, 360, 360, 360, 360, 360};
    const ResultListWidget& list = window.resultList();
    ASSERT_EQ(list.columnCount(), 8);
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(list.model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
        EXPECT_EQ(list.columnWidth(column), widths[column]);
        // The mask drops the vertical bits, so a heading may be centred vertically and still pass
        // as left aligned.
        EXPECT_EQ(list.horizontalHeader()->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
    EXPECT_TRUE(list.showGrid());
}

// Wiring texts are never cut off: the widest 64-character text fits the space
// the style leaves for text in a 360-pixel "Pin State" cell, in the font the
// list draws with.
TEST_F(MainWindowTest, WidestWiringTextFitsItsCell)
{
    ResultListWidget& list = part<ResultListWidget>("resultList");
    const QFontMetrics metrics(list.font());
    const QString text = widestWiringText(metrics);
    ASSERT_EQ(text.size(), 64);
    zepa::ResultSet set{};
    set.count = 1;
    // The record only provides a row whose cell can be measured. The text under test is put into
    // the style option below and never passes through the list.
    set.records[0] = zepa::test::RecordBuilder().pins(8).straight().build();
    window.showResults(set);

    // Column 2 is the first "Pin State" column; all six have the same width, so one stands for the
    // rest.
    const QModelIndex cell = list.model()->index(0, 2);
    // Rebuilds what a view hands to the style when drawing a cell. The features flag must announce
    // a text, or the style may reserve no room for one.
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.font = list.font();
    option.fontMetrics = metrics;
    option.rect = list.visualRect(cell);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.widget = &list;
    QRect textRect = list.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &list);
    // The style draws the text inset by the focus frame's margin and one pixel.
    const int inset = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, &list) + 1;
    // Taken off both sides, so the width compared below is what remains for the glyphs themselves.
    textRect.adjust(inset, 0, -inset, 0);

    EXPECT_EQ(option.rect.width(), 359) << "360 pixels less the grid line";
    EXPECT_LE(metrics.horizontalAdvance(text), textRect.width()) << text.toStdString();
    // Eliding returns the text unchanged only if it fits, so this asks the question again with the
    // list's own elide mode.
    EXPECT_EQ(metrics.elidedText(text, list.textElideMode(), textRect.width()).toStdString(), text.toStdString());
    EXPECT_EQ(list.font(), resultCellFont()) << "the cells' narrow face";
}

// Each cell tells its whole text as a tool tip: columns 2 to 7 of the all-joined
// 40-pin cable (61, 64, 64, 64, 64 and 12 characters) and the ID and pin cells.
TEST_F(MainWindowTest, EveryCellShowsItsTextAsToolTip)
{
    zepa::ResultSet set{};
    set.count = 1;
    set.records[0] = zepa::test::allJoined40().build();
    window.showResults(set);
    ResultListWidget& list = part<ResultListWidget>("resultList");
    // The last column must hold text, otherwise the loop could compare an empty tip with an empty
    // cell and prove nothing.
    ASSERT_FALSE(list.cellText(0, 7).empty());
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        // At the default window size the later columns lie outside the viewport, so each cell is
        // scrolled into view before its position is taken.
        list.scrollTo(list.model()->index(0, column));
        const QRect cell = list.visualRect(list.model()->index(0, column));
        QHelpEvent event(QEvent::ToolTip, cell.center(), list.viewport()->mapToGlobal(cell.center()));
        // Delivered directly instead of hovering and waiting for the tip delay, so the tip can be
        // read on the next line.
        QApplication::sendEvent(list.viewport(), &event);
        EXPECT_EQ(QToolTip::text().toStdString(), list.cellText(0, column));
        QToolTip::hideText();
    }
}

// Two faces and no more: the result list's cells in the narrow face, every
// other part in the windows' font. A part that falls back to the desktop's font
// (a style sheet would do it) would load a third.
TEST_F(MainWindowTest, EveryPartUsesTheProgramFonts)
{
    const ResultListWidget& list = window.resultList();
    // The walk starts at the part itself, so the list counts as being inside itself and must use
    // the cells' face.
    const auto inside = [](const QWidget* part, const QWidget* container) {
        for (; part; part = part->parentWidget())
            if (part == container)
                return true;
        return false;
    };
    // The list's headings, and those of the frozen ID and Pin columns over it.
    const auto inHeadings = [](const QWidget* part) {
        for (; part; part = part->parentWidget()) {
            // Only horizontal headers count as headings. A vertical header inside the list would
            // be held to the narrow face.
            const auto* header = qobject_cast<const QHeaderView*>(part);
            if (header && header->orientation() == Qt::Horizontal)
                return true;
        }
        return false;
    };
    QList<QWidget*> parts = window.findChildren<QWidget*>();
    ASSERT_FALSE(parts.isEmpty());
    for (QWidget* part : parts) {
        if (part->isWindow())
            continue;   // pop-ups take the application's font, which the program sets to the dialog font
        SCOPED_TRACE((part->metaObject()->className() + QLatin1Char(' ') + part->objectName()).toStdString());
        const bool cell = inside(part, &list) && !inHeadings(part);
        // QFontInfo tells the font really in use after matching, not the one requested, so a part
        // that names the right font but gets another is noticed.
        const QFontInfo expected(cell ? resultCellFont() : dialogFont());
        const QFontInfo used(part->font());
        EXPECT_EQ(used.family().toStdString(), expected.family().toStdString());
        EXPECT_EQ(used.pixelSize(), expected.pixelSize());
    }
}

TEST_F(MainWindowTest, EachFillShowsExactlyTheSetsRecords)
{
    zepa::ResultSet set{};
    set.count = 7;
    // Slot 0 gets 2 pins and slot 6 gets 8, so every row differs and a row shown in the wrong
    // place would be noticed.
    for (int slot = 0; slot < 7; ++slot)
        set.records[slot] = straightRecord(slot + 2);
    window.showResults(set);

    // Straight cables of 2 to 8 pins, ground lines apart: from 7 pins on, the
    // wiring runs on into the fourth column.
    const struct {
        const char* id;
        const char* pins;
        const char* wiring;
        const char* more;
    } rows[] = {
        {"001", "(02pin)", "  A01-B01  A02-B02  AGD", ""},
        {"002", "(03pin)", "  A01-B01  A02-B02  A03-B03  AGD", ""},
        {"003", "(04pin)", "  A01-B01  A02-B02  A03-B03  A04-B04  AGD", ""},
        {"004", "(05pin)", "  A01-B01  A02-B02  A03-B03  A04-B04  A05-B05  AGD", ""},
        {"005", "(06pin)", "  A01-B01  A02-B02  A03-B03  A04-B04  A05-B05  A06-B06  AGD", ""},
        {"006", "(07pin)", "  A01-B01  A02-B02  A03-B03  A04-B04  A05-B05  A06-B06  A07-B07", "  AGD"},
        {"007", "(08pin)", "  A01-B01  A02-B02  A03-B03  A04-B04  A05-B05  A06-B06  A07-B07", "  A08-B08  AGD"},
    };
    // A straight pin takes 9 characters, as in "  A01-B01", and a column holds at most 64. Six
    // pins and "  AGD" make 54 + 5 = 59 and fit; seven make 63 + 5 = 68, so "  AGD" moves to
    // column 3.
    const ResultListWidget& list = window.resultList();
    ASSERT_EQ(list.rowCount(), 7);
    for (int slot = 0; slot < 7; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(list.cellText(slot, 0), rows[slot].id);
        EXPECT_EQ(list.cellText(slot, 1), rows[slot].pins);
        EXPECT_EQ(list.cellText(slot, 2), rows[slot].wiring);
        EXPECT_EQ(list.cellText(slot, 3), rows[slot].more);
        EXPECT_EQ(list.cellText(slot, 4), "");
        EXPECT_EQ(list.rowHeight(slot), 20);
    }

    // A later fill (another file, an upload) replaces every row.
    set = zepa::ResultSet{};
    set.count = 3;
    // Pin counts 40, 39 and 38 share no row text with the first fill, so a row left over from it
    // cannot pass.
    for (int slot = 0; slot < 3; ++slot)
        set.records[slot] = straightRecord(40 - slot);
    window.showResults(set);
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.cellText(0, 1), "(40pin)");
    // Seven pins fit in a column, so columns 2 to 6 take pins 1 to 35 and the last column gets
    // pins 36 to 40 and the ground.
    EXPECT_EQ(list.cellText(0, 7), "  A36-B36  A37-B37  A38-B38  A39-B39  A40-B40  AGD");
    EXPECT_EQ(list.cellText(2, 0), "003");
    EXPECT_EQ(list.cellText(2, 1), "(38pin)");
    // Row 3 existed in the first fill; now it is past the end, where an empty text is expected.
    EXPECT_EQ(list.cellText(3, 0), "");
}

TEST_F(MainWindowTest, EnterDoesNothingWhereverTheFocusIs)
{
    // In a dialog, Enter normally presses a default button. The spy would catch that on Open even
    // if no prompt followed.
    QSignalSpy openClicks(&part<QPushButton>("openButton"), &QPushButton::clicked);
    for (const char* name : {"pathEdit", "openButton", "resultList"}) {
        SCOPED_TRACE(name);
        QWidget& target = part<QWidget>(name);
        target.setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return target.hasFocus(); }));
        QTest::keyClick(&target, Qt::Key_Return);
        // The keypad's Enter is a different key code from Return, so each needs its own press.
        QTest::keyClick(&target, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(window.isVisible());
    }
    EXPECT_EQ(openClicks.count(), 0);
    EXPECT_EQ(prompts.calls, 0);
}

// Tab follows the screen, top to bottom and left to right, and comes round again.
TEST_F(MainWindowTest, TabFollowsTheScreen)
{
    QStringList order;
    part<QWidget>("pathEdit").setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return part<QWidget>("pathEdit").hasFocus(); }));
    // Four stops and a fifth step to show the round closing. The name is noted before Tab is
    // pressed, so the list begins with the starting part.
    for (int step = 0; step < 5; ++step) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(), "pathEdit openButton resultList lotItem pathEdit");
}

// An empty list, which has no row to be current, still shows that it has the focus.
TEST_F(MainWindowTest, TheEmptyListShowsTheFocus)
{
    QWidget& list = part<QWidget>("resultList");
    ASSERT_EQ(window.resultList().rowCount(), 0);
    const QImage without = list.grab().toImage();
    QWidget& open = part<QWidget>("openButton");
    open.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.hasFocus(); }));
    // The focus arrives by Tab from the part before the list, as it would for a keyboard user,
    // instead of being set directly.
    QTest::keyClick(&open, Qt::Key_Tab);
    ASSERT_TRUE(list.hasFocus());
    EXPECT_NE(list.grab().toImage(), without);
}

TEST_F(MainWindowTest, EscapeClosesTheWindow)
{
    QLineEdit& edit = part<QLineEdit>("pathEdit");
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    // The result shows that Escape went through the dialog's reject and did not merely hide the
    // window.
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(MainWindowTest, ExitOnTheToolBarClosesTheWindow)
{
    QTest::mouseClick(&toolButton("exitAction"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, ToolBarHasTheSixCommandsWithPicturesAndTexts)
{
    const struct {
        const char* action;
        const char* text;
    } commands[] = {{"openAction", "Open"},     {"saveAction", "Save"},   {"printAction", "Print"},
                    {"uploadAction", "Upload"}, {"aboutAction", "About"}, {"exitAction", "Exit"}};
    QToolBar& bar = part<QToolBar>("toolBar");
    const QList<QAction*> actions = bar.actions();
    // Open, Save and Print are 0 to 2, Upload is 4, About 6 and Exit 8, with the separators
    // between at 3, 5 and 7.
    ASSERT_EQ(actions.size(), 9);   // six commands and three separators
    for (int index : {3, 5, 7})
        EXPECT_TRUE(actions[index]->isSeparator()) << index;
    int index = 0;
    for (const auto& command : commands) {
        SCOPED_TRACE(command.action);
        // Steps over separators so that the six commands line up with their actions. Exit follows
        // the last separator, so with the order checked above the index stays within the nine.
        while (actions[index]->isSeparator())
            ++index;
        QAction* action = actions[index++];
        EXPECT_EQ(action->objectName(), QLatin1String(command.action));
        QToolButton& button = toolButton(command.action);
        EXPECT_EQ(button.text(), QLatin1String(command.text));
        EXPECT_EQ(button.size(), QSize(80, 40));
        EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_FALSE(action->icon().pixmap(32, 32).isNull());                             // the embedded pictures load
        EXPECT_EQ(action->icon().availableSizes(), (QList<QSize>{{32, 32}, {64, 64}}));   // 1x and 2x
    }
    EXPECT_EQ(bar.iconSize(), QSize(32, 32));
}

TEST_F(MainWindowTest, AboutOnTheToolBarShowsTheAboutBox)
{
    // Filled in while the box is open and checked after it has closed, when its widgets may be
    // gone.
    QString title, text;
    bool iconShown = false, okIsDefault = false;
    // The first function opens the box and the second works on it while it is open. The click does
    // not return until the box closes, so the checks on it cannot simply follow the click.
    const bool closedByEnter =
        withModalDialog([&] { QTest::mouseClick(&toolButton("aboutAction"), Qt::LeftButton); },
                        [&](QDialog& about) {
                            EXPECT_NE(qobject_cast<CAboutDlg*>(&about), nullptr);
                            EXPECT_EQ(about.parentWidget(), &window);
                            title = about.windowTitle();
                            auto* label = about.findChild<QLabel*>(QStringLiteral("aboutText"));
                            text = label ? label->text() : QString();
                            auto* icon = about.findChild<QLabel*>(QStringLiteral("aboutIcon"));
                            iconShown = icon && !icon->pixmap().isNull();
                            auto* ok = about.findChild<QPushButton*>(QStringLiteral("okButton"));
                            okIsDefault = ok && ok->isDefault();
                            if (ok)
                                QTest::keyClick(&about, Qt::Key_Return);   // Enter presses the default OK
                        });
    EXPECT_EQ(title, QStringLiteral("About ZEPA-k Series"));
    EXPECT_EQ(text, QStringLiteral("ZEPA-k Series  V2.0"));
    EXPECT_TRUE(iconShown);
    EXPECT_TRUE(okIsDefault);
    EXPECT_TRUE(closedByEnter);
    // Nothing modal may be left behind, or the main window would no longer take input.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, BringingForwardRestoresAMinimisedWindow)
{
    window.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMinimized(); }));
    // The return value is the window that was brought forward; with no dialog open that is the
    // main window itself.
    EXPECT_EQ(CZepaApp::bringForward(window), &window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }));
}

TEST_F(MainWindowTest, BringingForwardPrefersAnOpenDialog)
{
    // Both answers are taken while the box is open and carried out of the callback for the checks
    // at the end.
    bool aboutInFront = false, aboutActive = false;
    withModalDialog([&] { window.onAbout(); },
                    [&](QDialog& about) {
                        window.activateWindow();   // the user went back to the main window
                        aboutInFront = CZepaApp::bringForward(window) == &about;
                        aboutActive = QTest::qWaitFor([&] { return QApplication::activeWindow() == &about; });
                        // Closing the box lets onAbout return; until then the test stays inside
                        // that call.
                        about.close();
                    });
    EXPECT_TRUE(aboutInFront);
    EXPECT_TRUE(aboutActive);
}

}   // namespace

// zepa --archive names the window's archive, before ZEPA_ARCHIVE.
TEST(MainWindowArchive, TheArchiveGivenOnTheCommandLineComesFirst)
{
    // The environment belongs to the whole test process, so the old value is kept and put back for
    // the tests that run later.
    const QByteArray variable = qgetenv("ZEPA_ARCHIVE");
    qputenv("ZEPA_ARCHIVE", "/nonexistent/variable.sqlite");
    {
        // Both windows live in this inner block, so they are gone before the variable is restored.
        // Only the chosen location is compared, so neither place has to exist.
        CZepaDlg given(QStringLiteral("postgresql:///zepa?host=/nonexistent"));
        EXPECT_EQ(given.windowArchive().background().choice().location,
                  QStringLiteral("postgresql:///zepa?host=/nonexistent"));
        // The same environment without an argument: the variable now decides, which proves that it
        // was set and merely outranked above.
        CZepaDlg without;
        EXPECT_EQ(without.windowArchive().background().choice().location,
                  QStringLiteral("/nonexistent/variable.sqlite"));
    }
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so isNull, unlike isEmpty, restores either state exactly.
    if (variable.isNull())
        qunsetenv("ZEPA_ARCHIVE");
    else
        qputenv("ZEPA_ARCHIVE", variable);
}
