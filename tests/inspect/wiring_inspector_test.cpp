// The inspector window on its own, offscreen: what it shows for a test, the
// reference it hands back without applying it, and saving and copying the
// picture through the keys a user presses.

#include "inspect/wiring_diagram_view.h"
#include "inspect/wiring_inspector.h"
#include "inspect/wiring_painter.h"

#include "record_builder.h"
#include "scripted_prompts.h"
#include "temp_folder.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zepa {
namespace {

using test::RecordBuilder;

// Pin 1 reaches B01 and B02, pin 2 reaches B01 and B03, pin 3 reaches B03.
ResultRecord groupingCase()
{
    return RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3).link(3, 3);
}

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
        ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    }

    template <typename T>
    T& part(const char* name)
    {
        T* found = inspector.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    test::ScriptedPrompts prompts;
    WiringInspector inspector;
};

TEST_F(WiringInspectorTest, ShowsEveryTrueLinkAndTheVerdictInWords)
{
    inspector.showTest(6, groupingCase(), ReferenceChoice());
    EXPECT_EQ(part<QLabel>("testHeading").text(), QStringLiteral("Test 006  (03pin)"));
    EXPECT_EQ(itemsOf(part<QListWidget>("linksList")),
              (QStringList{"A01-B01", "A01-B02", "A02-B01", "A02-B03", "A03-B03"}));
    EXPECT_FALSE(part<QListWidget>("differencesList").isVisible()) << "nothing to compare with";
    EXPECT_EQ(part<WiringDiagramView>("wiringPicture").diagram().segments.size(), 5u);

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
    for (const ResultRecord& record : {RecordBuilder().pins(0).build(), RecordBuilder().pins(255).straight().build()}) {
        inspector.showTest(4, record, ReferenceChoice::straight());
        const WiringDiagramView& picture = part<WiringDiagramView>("wiringPicture");
        EXPECT_TRUE(picture.diagram().terminals.empty());
        EXPECT_TRUE(picture.shownText().startsWith(QStringLiteral("Test 004 is "))) << picture.shownText().toStdString();
        EXPECT_EQ(part<QListWidget>("linksList").count(), 0);
        EXPECT_FALSE(part<QPushButton>("savePictureButton").isEnabled());
        EXPECT_FALSE(part<QPushButton>("copyPictureButton").isEnabled());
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
    QTest::keyClick(&chooser, Qt::Key_Home);   // the first entry: this test as the reference
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).value<ReferenceChoice>(), *ReferenceChoice::ofTest(5, groupingCase()));
    EXPECT_FALSE(part<QListWidget>("differencesList").isVisible());
}

TEST_F(WiringInspectorTest, CtrlSSavesThePictureUnderTheChosenName)
{
    test::TempFolder folder;
    inspector.showTest(12, groupingCase(), ReferenceChoice::straightWithGround());
    for (const char* name : {"wiring.png", "wiring.svg", "wiring.pdf"}) {
        SCOPED_TRACE(name);
        const QString path = QString::fromStdString((folder / name).string());
        prompts.saveAnswer = path;
        QTest::keyClick(&inspector, Qt::Key_S, Qt::ControlModifier);
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_GT(written.size(), 100);
    }
    EXPECT_EQ(prompts.saveDialogs, 3);
    EXPECT_EQ(prompts.saveDefaultName, QStringLiteral("test012-wiring.png"));
    EXPECT_TRUE(prompts.saveFilter.startsWith(QStringLiteral("PNG picture (*.png)"))) << prompts.saveFilter.toStdString();
    EXPECT_TRUE(QImage(QString::fromStdString((folder / "wiring.png").string())).size() ==
                wiringPictureSize(inspector.shown().diagram).toSize());
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A name of no picture format: the inspector says why, and writes nothing.
    prompts.saveAnswer = QString::fromStdString((folder / "wiring.bmp").string());
    part<QPushButton>("savePictureButton").click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("wiring.bmp"))) << prompts.messages[0].toStdString();
    EXPECT_EQ(prompts.messageOwners[0], &inspector);
    EXPECT_FALSE(QFile::exists(prompts.saveAnswer));

    // Cancelled: nothing written, nothing said.
    prompts.saveAnswer.clear();
    part<QPushButton>("savePictureButton").click();
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST_F(WiringInspectorTest, CtrlCPutsThePictureOnTheClipboard)
{
    QApplication::clipboard()->clear();
    inspector.showTest(1, groupingCase(), ReferenceChoice::straight());
    part<QListWidget>("linksList").setFocus();
    QTest::keyClick(&inspector, Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.deviceIndependentSize().toSize(), wiringPictureSize(inspector.shown().diagram).toSize());
}

TEST_F(WiringInspectorTest, EscapeClosesIt)
{
    inspector.showTest(1, groupingCase(), ReferenceChoice());
    QTest::keyClick(&inspector, Qt::Key_Escape);
    EXPECT_FALSE(inspector.isVisible());
}

}  // namespace
}  // namespace zepa
