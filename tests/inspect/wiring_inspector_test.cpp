// The inspector window on its own, offscreen: what it shows for a test, the
// reference it hands back without applying it, and saving and copying the
// picture through the keys a user presses.

#include "inspect/wiring_diagram_view.h"
#include "inspect/wiring_inspector.h"
#include "inspect/wiring_painter.h"

#include "files/remembered_folder.h"
#include "record_builder.h"
#include "scripted_prompts.h"
#include "temp_folder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zepa {
namespace {

using test::RecordBuilder;

// Pin 1 reaches B01 and B02, pin 2 reaches B01 and B03, pin 3 reaches B03.
ResultRecord groupingCase()
{
    return RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3).link(3, 3);
}

// Rows come out in list order, so comparing the result checks the order as well as the words; an
// empty list gives an empty result.
QStringList itemsOf(const QListWidget& list)
{
    QStringList items;
    for (int row = 0; row < list.count(); ++row)
        items << list.item(row)->text();
    return items;
}

class WiringInspectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inspector.show();
        inspector.activateWindow();
        // Focus and key presses need an active window. A fatal failure here makes GoogleTest skip
        // the test body, so no test goes on to press keys in an inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    }

    // Finds a widget by type and object name at any depth below the inspector, so renaming a
    // widget there breaks these tests. Several tests keep the reference across showTest calls and
    // so rely on the inspector reusing its widgets.
    template <typename T>
    T& part(const char* name)
    {
        T* found = inspector.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // Whatever a test leaves in the application's settings, such as a remembered folder, must not
    // reach the next test.
    void TearDown() override { QSettings().clear(); }

    // Declared before the inspector, so it is constructed first and destroyed last. A test sets
    // saveAnswer before it triggers a save, then reads the recorded dialogs and messages.
    test::ScriptedPrompts prompts;
    WiringInspector inspector;
};

// The inspector's picture as the user sees it: painted, not only laid out.
const WiringDiagramView& paintedPicture(WiringInspector& inspector)
{
    auto* picture = inspector.findChild<WiringDiagramView*>(QStringLiteral("wiringPicture"));
    // grab() renders the widget at once, without waiting for the event loop to deliver a paint
    // event; the image itself is not needed.
    picture->grab();
    return *picture;
}

TEST_F(WiringInspectorTest, ShowsEveryTrueLinkAndTheVerdictInWords)
{
    inspector.showTest(6, groupingCase(), ReferenceChoice());
    EXPECT_EQ(part<QLabel>("testHeading").text(), QStringLiteral("Test 006  (03pin)"));
    EXPECT_EQ(itemsOf(part<QListWidget>("linksList")),
              (QStringList{"A01-B01", "A01-B02", "A02-B01", "A02-B03", "A03-B03"}));
    EXPECT_FALSE(part<QListWidget>("differencesList").isVisible()) << "nothing to compare with";
    EXPECT_EQ(part<WiringDiagramView>("wiringPicture").diagram().segments.size(), 5u);

    // Same test and record, only the reference differs: the words now carry marks and the
    // differences list appears.
    inspector.showTest(6, groupingCase(), ReferenceChoice::straight());
    const QString verdict = part<QLabel>("verdict").text();
    EXPECT_TRUE(verdict.startsWith(QStringLiteral("FAIL: "))) << verdict.toStdString();
    const QListWidget& differences = part<QListWidget>("differencesList");
    EXPECT_TRUE(differences.isVisible());
    EXPECT_GT(differences.count(), 0);
    EXPECT_TRUE(itemsOf(part<QListWidget>("linksList")).contains(QStringLiteral("A02-B03 extra")));
    EXPECT_TRUE(inspector.windowTitle().contains(QStringLiteral("Test 006"))) << inspector.windowTitle().toStdString();
}

TEST_F(WiringInspectorTest, EmptyAndDamagedTestsShowASentenceAndNothingToSave)
{
    // Pin counts of 0 and 255 both lay out to no terminals at all, so one set of expectations
    // serves both.
    for (const ResultRecord& record : {RecordBuilder().pins(0).build(), RecordBuilder().pins(255).straight().build()}) {
        inspector.showTest(4, record, ReferenceChoice::straight());
        const WiringDiagramView& picture = part<WiringDiagramView>("wiringPicture");
        EXPECT_TRUE(picture.diagram().terminals.empty());
        EXPECT_TRUE(picture.shownText().startsWith(QStringLiteral("Test 004 is ")))
            << picture.shownText().toStdString();
        EXPECT_EQ(part<QListWidget>("linksList").count(), 0);
        EXPECT_FALSE(part<QPushButton>("savePictureButton").isEnabled());
        EXPECT_FALSE(part<QPushButton>("copyPictureButton").isEnabled());
        // With nothing compared, the verdict must claim neither result, even though a reference
        // was given.
        EXPECT_FALSE(part<QLabel>("verdict").text().contains(QStringLiteral("PASS")));
        EXPECT_FALSE(part<QLabel>("verdict").text().contains(QStringLiteral("FAIL")));
    }
}

// The chooser asks; the owner of the results decides. Until it answers, the
// inspector shows what it was given.
TEST_F(WiringInspectorTest, ReferenceChosenHereIsHandedBackNotApplied)
{
    inspector.showTest(5, groupingCase(), ReferenceChoice());
    QComboBox& chooser = part<QComboBox>("referenceChooser");
    EXPECT_EQ(chooser.currentText(), QStringLiteral("No reference"));
    QSignalSpy chosen(&inspector, &WiringInspector::referenceChosen);
    chooser.setFocus();
    // Home on a closed combo box selects its first entry as a user would, so the signal comes from
    // a real choice and not from a call in code.
    QTest::keyClick(&chooser, Qt::Key_Home);   // the first entry: this test as the reference
    // Must stop here on failure, since takeFirst() below needs an entry to take.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).value<ReferenceChoice>(), *ReferenceChoice::ofTest(5, groupingCase()));
    // Still hidden: a reference would bring up the differences, but only another showTest call
    // applies one.
    EXPECT_FALSE(part<QListWidget>("differencesList").isVisible());
}

TEST_F(WiringInspectorTest, CtrlSSavesThePictureUnderTheChosenName)
{
    test::TempFolder folder;
    inspector.showTest(12, groupingCase(), ReferenceChoice::straightWithGround());
    for (const char* name : {"wiring.png", "wiring.svg", "wiring.pdf"}) {
        SCOPED_TRACE(name);
        const QString path = QString::fromStdString((folder / name).string());
        // The next save dialog is answered with this path, so its suffix alone picks the format on
        // each pass.
        prompts.saveAnswer = path;
        QTest::keyClick(&inspector, Qt::Key_S, Qt::ControlModifier);
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // A low floor that only rules out an empty or barely started file; the contents are
        // checked in the picture tests.
        EXPECT_GT(written.size(), 100);
    }
    EXPECT_EQ(prompts.saveDialogs, 3);
    EXPECT_EQ(prompts.saveDefaultName, QStringLiteral("test012-wiring.png"));
    EXPECT_TRUE(prompts.saveFilter.startsWith(QStringLiteral("PNG picture (*.png)")))
        << prompts.saveFilter.toStdString();
    // With the title line: test, pins, reference and verdict.
    const QString title = QString::fromStdString(inspector.shown().pictureTitle);
    // The number counts differences as the inspector words them, not links: five links differ here
    // (A02-B02 and AGD-BGD missing, three extra), yet the title says 3.
    EXPECT_EQ(title,
              QStringLiteral("Test 012  (03pin)  -  FAIL: 3 differences from \"Straight-through, 3 lines + ground\""));
    // A title makes the picture taller, so a PNG saved without its title line would fail this
    // comparison.
    EXPECT_TRUE(QImage(QString::fromStdString((folder / "wiring.png").string())).size()
                == wiringPictureSize(inspector.shown().diagram, title).toSize());
    // No message so far, which makes the count of 1 below belong to the refused name alone.
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A name of no picture format: the inspector says why, and writes nothing.
    prompts.saveAnswer = QString::fromStdString((folder / "wiring.bmp").string());
    // The button is used here instead of Ctrl+S, so both ways to save are covered.
    part<QPushButton>("savePictureButton").click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("wiring.bmp"))) << prompts.messages[0].toStdString();
    EXPECT_EQ(prompts.messageOwners[0], &inspector);
    EXPECT_FALSE(QFile::exists(prompts.saveAnswer));

    // Cancelled: nothing written, nothing said.
    prompts.saveAnswer.clear();
    // An empty answer stands for a cancelled dialog. The count stays at 1 because the earlier
    // message is still recorded.
    part<QPushButton>("savePictureButton").click();
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST_F(WiringInspectorTest, CtrlCPutsThePictureOnTheClipboard)
{
    // Emptied first, so an image left by another test cannot pass for this one.
    QApplication::clipboard()->clear();
    inspector.showTest(1, groupingCase(), ReferenceChoice::straight());
    part<QListWidget>("linksList").setFocus();
    // The key goes to the window, so the picture is copied even with the focus in a list. The same
    // key sent to the list itself copies words, as LinksAndDifferencesAreSelectableAndCopyable
    // checks.
    QTest::keyClick(&inspector, Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    // Compared in device-independent pixels, because the copied image may be denser than the
    // layout: at a ratio of 2 it has twice the pixels each way but the same size here.
    EXPECT_EQ(
        copied.deviceIndependentSize().toSize(),
        wiringPictureSize(inspector.shown().diagram, QString::fromStdString(inspector.shown().pictureTitle)).toSize());
}

TEST_F(WiringInspectorTest, SavePictureStartsInTheRememberedFolder)
{
    test::TempFolder folder;
    // No lot.tsi is ever created; only the folder part of the path matters.
    rememberFolderOf(QString::fromStdString((folder / "lot.tsi").string()));
    inspector.showTest(2, groupingCase(), ReferenceChoice());
    QTest::keyClick(&inspector, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompts.saveDialogs, 1);
    EXPECT_EQ(prompts.saveStartFolder, QString::fromStdString(folder.path().string()));
}

// The words can be picked and copied: Ctrl+A and Ctrl+C in a list, or its menu.
TEST_F(WiringInspectorTest, LinksAndDifferencesAreSelectableAndCopyable)
{
    QApplication::clipboard()->clear();
    inspector.showTest(1, groupingCase(), ReferenceChoice::straight());
    QListWidget& links = part<QListWidget>("linksList");
    links.setFocus();
    QTest::keyClick(&links, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&links, Qt::Key_C, Qt::ControlModifier);
    // One row per line in list order, with a newline after the last row too.
    EXPECT_EQ(QApplication::clipboard()->text(), itemsOf(links).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_TRUE(QApplication::clipboard()->image().isNull()) << "the words, not the picture";

    // The differences' context menu: Select all, then Copy.
    QListWidget& differences = part<QListWidget>("differencesList");
    // Starts with nothing selected, so a full selection afterwards can only come from the menu.
    differences.clearSelection();
    QStringList offered;
    auto useMenu = [&](const QString& item) {
        // Queued before the menu event is sent: a menu that runs its own event loop holds up
        // sendEvent until it closes, so the steps that use it must already be waiting in that
        // loop.
        QTimer::singleShot(0, [&, item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            offered.clear();
            for (QAction* action : menu->actions())
                offered << action->text();
            // Highlights the wanted entry so that Return triggers it. Texts are compared with
            // their ampersands, so a changed mnemonic leaves nothing highlighted.
            for (QAction* action : menu->actions())
                if (action->text() == item)
                    menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                differences.viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(differences.viewport(), &event);
    };
    useMenu(QStringLiteral("Select &all"));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("&Copy"), QStringLiteral("Select &all")}));
    EXPECT_EQ(differences.selectedItems().size(), differences.count());
    // Copies the selection the previous call made, so the order of the two calls matters.
    useMenu(QStringLiteral("&Copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), itemsOf(differences).join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// The list groups lines that share a link count and first end-B line; when that
// hides a link, the inspector says so.
TEST_F(WiringInspectorTest, SaysWhenTheListHidesALink)
{
    inspector.showTest(3, groupingCase(), ReferenceChoice());
    const QLabel& note = part<QLabel>("listNote");
    EXPECT_TRUE(note.isVisible());
    EXPECT_EQ(note.text(), QStringLiteral("The list's text for this test does not show every link; see Links"));

    inspector.showTest(4, RecordBuilder().pins(8).straight().link(3, 4).link(4, 3).groundsJoined(), ReferenceChoice());
    EXPECT_FALSE(note.isVisible()) << "a short is written whole: A03-A04-B03-B04";
}

// On a 40-pin test with every line joined: one junction in the picture and one
// line in the words, and the picture painted once per test and size, however
// often the window repaints.
TEST_F(WiringInspectorTest, AllLinesJoinedShowAsOneJunctionPaintedOnce)
{
    inspector.showTest(9, test::allJoined40(), ReferenceChoice::straight());
    const QStringList words = itemsOf(part<QListWidget>("linksList"));
    // One row stands for all 41 x 41 = 1681 links, since every line at one end reaches every line
    // at the other.
    ASSERT_EQ(words.size(), 1);
    EXPECT_TRUE(words[0].startsWith(QStringLiteral("A01-A02-"))) << words[0].toStdString();
    EXPECT_TRUE(words[0].endsWith(QStringLiteral("-B40-BGD joined, extra"))) << words[0].toStdString();
    EXPECT_TRUE(itemsOf(part<QListWidget>("differencesList"))
                    .join(QLatin1Char('|'))
                    .contains(QStringLiteral(" are connected together and to ground")));

    const WiringDiagramView& picture = paintedPicture(inspector);
    // The count so far is only a baseline, as showing the window may already have painted; the
    // checks below look at how much it grows.
    const int painted = picture.picturesPainted();
    paintedPicture(inspector);
    paintedPicture(inspector);
    EXPECT_EQ(picture.picturesPainted(), painted) << "repainted from the image";
    inspector.resize(inspector.size() + QSize(60, 40));
    paintedPicture(inspector);
    EXPECT_EQ(picture.picturesPainted(), painted + 1) << "a new size, a new image";
    inspector.showTest(10, RecordBuilder().pins(40).straight(), ReferenceChoice::straight());
    paintedPicture(inspector);
    EXPECT_EQ(picture.picturesPainted(), painted + 2) << "a new test, a new image";

    // Runs only when the variable names a folder, and asserts nothing. Test 9 is shown again
    // because test 10 has replaced it.
    if (const QString shot = qEnvironmentVariable("ZEPA_SCREENSHOT_DIR"); !shot.isEmpty()) {
        inspector.showTest(9, test::allJoined40(), ReferenceChoice::straight());
        QApplication::processEvents();   // the new test's layout
        inspector.grab().save(QDir(shot).filePath(QStringLiteral("inspector-all-joined.png")));
    }
}

// A tall picture opens at its top, A01 in view, both for the first test shown and
// for one shown after the user scrolled down the last.
TEST_F(WiringInspectorTest, EachTestsPictureOpensAtItsTop)
{
    auto& area = part<QScrollArea>("wiringPictureArea");
    inspector.showTest(9, test::allJoined40(), ReferenceChoice::straight());
    QApplication::processEvents();
    paintedPicture(inspector);
    // Without something to scroll, a value of 0 would prove nothing.
    ASSERT_GT(area.verticalScrollBar()->maximum(), 0) << "the picture is taller than its area";
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);

    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    // The same record keeps the picture as tall as before, so the old scroll position would still
    // be valid; only a deliberate return to the top gives 0.
    inspector.showTest(10, test::allJoined40(), ReferenceChoice::straightWithGround());
    QApplication::processEvents();
    paintedPicture(inspector);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
}

// A 40-pin picture at the inspector's first size: the two ends far apart across
// the picture's width, labels at 9 pixels or more; a larger window, a larger picture.
TEST_F(WiringInspectorTest, ThePictureUsesTheWidthAndGrowsWithTheWindow)
{
    inspector.showTest(1, RecordBuilder().pins(40).straight(), ReferenceChoice());
    QApplication::processEvents();
    const WiringDiagramView& picture = paintedPicture(inspector);
    // Gives the distance on screen between the two columns and the vertical scale, worked out
    // afresh on each call, so it can be compared before and after a resize.
    auto columns = [&] {
        const WiringDiagram& painted = picture.paintedDiagram();
        // The transform is recomputed here rather than read from the view, so the numbers match
        // the screen only while the view fits its picture into the same rectangle, 8 pixels in on
        // each side.
        const QTransform onScreen = wiringPictureTransform(painted, QRectF(picture.rect()).adjusted(8, 8, -8, -8));
        const QPointF a = onScreen.map(QPointF(painted.terminalAt('A', 1).x, 0));
        const QPointF b = onScreen.map(QPointF(painted.terminalAt('B', 1).x, 0));
        return std::pair{b.x() - a.x(), onScreen.m22()};
    };
    const auto [span, scale] = columns();
    const QWidget& area = part<QWidget>("wiringPictureArea");
    EXPECT_GE(span, 0.55 * area.width()) << "span " << span << " of " << area.width();
    // 11 x 0.85 = 9.35, just above the 9 pixels wanted.
    EXPECT_GE(scale, 0.85) << "labels of 11 layout pixels at least 9 on screen";

    inspector.resize(inspector.width() + 400, inspector.height() + 600);
    QApplication::processEvents();
    EXPECT_GT(columns().first, span + 100);
}

// Alt+Down on the focused Reference box opens it; elsewhere it steps to the next test.
TEST_F(WiringInspectorTest, AltDownOpensTheFocusedReferenceBox)
{
    inspector.showTest(5, groupingCase(), ReferenceChoice());
    QSignalSpy steps(&inspector, &WiringInspector::stepRequested);
    QComboBox& chooser = part<QComboBox>("referenceChooser");
    chooser.setFocus();
    QTest::keyClick(&chooser, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(chooser.view()->isVisible());
    EXPECT_EQ(steps.count(), 0);
    // Closed before the second half, because an open popup takes the keyboard.
    chooser.hidePopup();

    part<QListWidget>("linksList").setFocus();
    QTest::keyClick(&inspector, Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(steps.count(), 1);
    // +1 is a step forward, to the next test.
    EXPECT_EQ(steps.takeFirst().at(0).toInt(), +1);
}

TEST_F(WiringInspectorTest, EscapeClosesIt)
{
    inspector.showTest(1, groupingCase(), ReferenceChoice());
    // The inspector is a member of the fixture, so closing it may hide it but must not delete it.
    QTest::keyClick(&inspector, Qt::Key_Escape);
    EXPECT_FALSE(inspector.isVisible());
}

}   // namespace
}   // namespace zepa
