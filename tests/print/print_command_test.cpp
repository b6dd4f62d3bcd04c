// The Print command in the real main window (offscreen), pressed on its tool
// bar, with the print dialog answered by a fake: the message for an empty set,
// a cancelled dialog, and a report printed from the window's own result list.

#include "scripted_prompts.h"
#include "pdf_tools.h"

#include "app/zepa_dlg.h"
#include "files/clock.h"

#include <QAction>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>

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

    void pressPrint()
    {
        auto* action = window.findChild<QAction*>(QStringLiteral("printAction"));
        ASSERT_NE(action, nullptr);
        auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("toolBar"));
        ASSERT_NE(toolBar, nullptr);
        QTest::mouseClick(toolBar->widgetForAction(action), Qt::LeftButton);
    }

    // Slot 0 empty, slot 1 an eight-pin cable wired straight through with grounds joined.
    void showTwoResults()
    {
        ResultSet& set = window.resultSet();
        set.count = 2;
        set.records[1].pinCount = 8;
        for (int pin = 0; pin < 8; ++pin)
            set.records[1].groups[pin].linkMap[0] = std::uint8_t(1u << pin);
        set.records[1].groups[kGroundGroup].groundLink = 1;
        window.refreshResultList();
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

}  // namespace
}  // namespace zepa
