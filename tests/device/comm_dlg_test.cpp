// The upload dialog as the user meets it: the real widgets (offscreen), the
// real link through a pty to the tester emulator, messages answered by a fake.

#include "app/zepa_dlg.h"
#include "device/comm_dlg.h"
#include "device/device_texts.h"
#include "device/qt_port_finder.h"
#include "device/upload_protocol.h"
#include "ui/dialog_units.h"
#include "ui/result_list_widget.h"
#include "ui/user_prompts.h"
#include "device_test_support.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace zepa;
using zepa::test::FixedPortFinder;
using zepa::test::pumpEvents;
using zepa::test::waitFor;

class RecordingPrompts final : public UserPrompts {
public:
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
    DiscardAnswer askToDiscard(QWidget*, const QString&) override { return DiscardAnswer::Cancel; }
    void message(QWidget*, const QString& text) override
    {
        messages.push_back(text.toStdString());
        if (onMessage)
            onMessage(text.toStdString());
    }
    std::vector<std::string> messages;
    std::function<void(const std::string&)> onMessage;
};

struct ButtonStates {
    bool refresh, upload, cancel;
    bool operator==(const ButtonStates&) const = default;
};

ButtonStates statesOf(CCommDlg& dialog)
{
    return {dialog.refreshButton().isEnabled(), dialog.uploadButton().isEnabled(), dialog.cancelButton().isEnabled()};
}

std::ostream& operator<<(std::ostream& out, const ButtonStates& s)
{
    return out << "refresh " << s.refresh << ", upload " << s.upload << ", cancel " << s.cancel;
}

const ButtonStates kAllEnabled{true, true, true};
const ButtonStates kNoUpload{true, false, true};
const ButtonStates kAllDisabled{false, false, false};

// A main window with known results, the dialog on it, and the tester's pty.
class UploadDialogTest : public ::testing::Test {
protected:
    void SetUp() override { UserPrompts::install(&prompts); }
    void TearDown() override
    {
        dialog.reset();
        installPortFinder(nullptr);
        UserPrompts::install(nullptr);
    }

    // Opens the dialog on the emulator's pty.
    void openDialog(EmulatorConfig config, int watchdogMs = kWatchdogMs)
    {
        emulator = zepa::test::startEmulator(std::move(config));
        openDialogOn(emulator->slavePath(), watchdogMs);
    }
    // Opens the dialog with discovery finding `device` (empty: nothing).
    void openDialogOn(const std::string& device, int watchdogMs = kWatchdogMs)
    {
        finder = std::make_unique<FixedPortFinder>(device);
        installPortFinder(finder.get());
        mainWindow.showResults(generateResultSet(4));
        before = mainWindow.resultSet();
        // As the Upload command wires it: the window takes what the dialog hands back.
        dialog = std::make_unique<CCommDlg>(&mainWindow, currentPortFinder());
        QObject::connect(dialog.get(), &CCommDlg::resultsReceived, &mainWindow, &CZepaDlg::showResults);
        dialog->link().setWatchdogPeriod(watchdogMs);
        dialog->show();
        ASSERT_TRUE(waitFor([&] { return !prompts.messages.empty(); }));
    }

    bool mainWindowUnchanged() { return std::memcmp(&before, &mainWindow.resultSet(), kResultSetSize) == 0; }

    RecordingPrompts prompts;
    CZepaDlg mainWindow;
    ResultSet before{};
    std::unique_ptr<PtyTesterEmulator> emulator;
    std::unique_ptr<FixedPortFinder> finder;
    std::unique_ptr<CCommDlg> dialog;
};

TEST_F(UploadDialogTest, TemplateLayoutAndTexts)
{
    openDialogOn("");
    EXPECT_EQ(dialog->windowTitle(), "Upload Data");
    EXPECT_EQ(dialog->refreshButton().text(), "Refresh Dev");
    EXPECT_EQ(dialog->uploadButton().text(), "Upload Data");
    EXPECT_EQ(dialog->cancelButton().text(), "Cancel");
    EXPECT_EQ(dialog->progressBar().minimum(), 1);
    EXPECT_EQ(dialog->progressBar().maximum(), 200);
    EXPECT_FALSE(dialog->refreshButton().isDefault() || dialog->uploadButton().isDefault()
                 || dialog->cancelButton().isDefault());
    // Right-hand column of buttons beside the group with the status line and the bar.
    EXPECT_GT(dialog->refreshButton().x(), dialog->statusLine().geometry().right());
    EXPECT_LT(dialog->refreshButton().y(), dialog->uploadButton().y());
    EXPECT_LT(dialog->uploadButton().y(), dialog->cancelButton().y());
    EXPECT_GT(dialog->progressBar().y(), dialog->statusLine().geometry().bottom());
}

TEST_F(UploadDialogTest, NoDeviceLeavesUploadDisabled)
{
    openDialogOn("");
    EXPECT_EQ(prompts.messages, std::vector<std::string>{kConnectionFailedText});
    EXPECT_EQ(dialog->statusLine().text(), " No Device ");
    EXPECT_EQ(statesOf(*dialog), kNoUpload);
    EXPECT_EQ(dialog->barPosition(), 0);
}

TEST_F(UploadDialogTest, PortThatCannotBeOpenedIsAFailedConnection)
{
    openDialogOn("/dev/pts/no-such-terminal");
    // The program's line, then why in the system's words and what to do.
    const std::string openFailed = "\n     Open COM:/dev/pts/no-such-terminal failed!     \n"
                                   "     No such file or directory: /dev/pts/no-such-terminal is gone. "
                                   "Plug the tester in again, then try again.     \n";
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{openFailed, kConnectionFailedText}));
    EXPECT_EQ(dialog->statusLine().text(), " No Device ");
    EXPECT_EQ(statesOf(*dialog), kNoUpload);
    EXPECT_FALSE(dialog->link().hasWorker());
}

TEST_F(UploadDialogTest, UploadFillsTheMainWindowWithTheBarRising)
{
    EmulatorConfig config{generateResultSet(10), {}, 0};
    config.faults.corruptRecord = 7;
    // Half the records, then a pause of several receive cycles: the bar shows 100 on the way.
    config.faults.pauseAt = replySize(5);
    config.faults.pauseMs = 500;
    openDialog(config, zepa::test::kPatientWatchdogMs);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{kConnectionSuccessText});
    EXPECT_EQ(dialog->statusLine().text().toStdString(), "ZEPA-k Series  Port:" + emulator->slavePath());
    EXPECT_EQ(statesOf(*dialog), kAllEnabled);

    std::vector<int> positions;
    QObject::connect(&dialog->progressBar(), &QProgressBar::valueChanged, [&](int value) { positions.push_back(value); });
    ButtonStates atSuccess{};
    int barAtSuccess = -1;
    int rowsAtSuccess = -1;
    prompts.onMessage = [&](const std::string&) {
        atSuccess = statesOf(*dialog);
        barAtSuccess = dialog->barPosition();
        rowsAtSuccess = mainWindow.resultList().rowCount();
    };
    dialog->uploadButton().click();
    EXPECT_EQ(statesOf(*dialog), kAllDisabled);
    EXPECT_EQ(dialog->barPosition(), 10);
    ASSERT_TRUE(waitFor([&] { return prompts.messages.size() == 2; }));

    EXPECT_EQ(prompts.messages.back(), kReceiveSuccessText);
    EXPECT_EQ(atSuccess, kAllDisabled);
    EXPECT_EQ(barAtSuccess, 200);
    EXPECT_EQ(rowsAtSuccess, 10) << "the list is rebuilt before the message";
    EXPECT_EQ(statesOf(*dialog), kAllEnabled);
    EXPECT_EQ(dialog->barPosition(), 0);
    // Whatever the read sizes: 10, rising steps of ten within 20..190, then 200.
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.front(), 10);
    EXPECT_EQ(positions.back(), 200);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    for (std::size_t i = 1; i + 1 < positions.size(); ++i) {
        EXPECT_EQ(positions[i] % 10, 0);
        EXPECT_TRUE(positions[i] >= 20 && positions[i] <= 190) << positions[i];
    }
    EXPECT_NE(std::find(positions.begin(), positions.end(), 100), positions.end()) << "nothing shown for the first half";

    ResultSet expected = config.set;
    expected.records[7].pinCount = kDamagedPinCount;
    expected.records[7].groups[0].linkMap[0] ^= 0x01;   // the damage the emulator did
    EXPECT_EQ(std::memcmp(&expected, &mainWindow.resultSet(), replySize(10)), 0);
}

TEST_F(UploadDialogTest, ProgressValuesBelowTwoLeaveTheBar)
{
    openDialogOn("");
    CommLinkOwner& owner = *dialog;
    dialog->uploadData();   // no worker: refused with code 1
    EXPECT_EQ(prompts.messages.back(), "\n     Please refresh device!     \n");
    EXPECT_EQ(statesOf(*dialog), kAllEnabled);
    owner.commProgress(5);
    EXPECT_EQ(dialog->barPosition(), 50);
    owner.commProgress(1);
    EXPECT_EQ(dialog->barPosition(), 50);
    owner.commProgress(2);
    EXPECT_EQ(dialog->barPosition(), 20);
    owner.commProgress(21);
    EXPECT_EQ(dialog->barPosition(), 20);
    owner.commError(9);
    EXPECT_EQ(prompts.messages.back(), "\n     Other error:9!     \n");
    EXPECT_EQ(dialog->barPosition(), 0);
}

TEST_F(UploadDialogTest, EnterDoesNothingAndEscapeCloses)
{
    openDialogOn("");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &enter);
    EXPECT_TRUE(dialog->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(UploadDialogTest, ProgressOnItsWayAsTheWatchdogFiresLeavesTheBarEmpty)
{
    EmulatorConfig config{generateResultSet(10), {}, 0};
    config.faults.stopAfter = replySize(5) + 10;
    openDialog(config);
    dialog->uploadButton().click();
    ASSERT_TRUE(zepa::test::waitForProgressReport(dialog->link()));
    dialog->watchdogExpired();
    pumpEvents(200);   // the report that was on its way
    EXPECT_EQ(prompts.messages.back(), kReceiveTimeoutText);
    EXPECT_EQ(dialog->barPosition(), 0);
    EXPECT_EQ(statesOf(*dialog), kAllEnabled);
}

TEST_F(UploadDialogTest, WatchdogFiringAsTheReplyCompletesShowsOnlySuccess)
{
    openDialog(EmulatorConfig{generateResultSet(3), {}, 0});
    dialog->uploadButton().click();
    ASSERT_TRUE(zepa::test::waitForFinalReport(dialog->link()));
    dialog->watchdogExpired();
    ASSERT_TRUE(waitFor([&] { return prompts.messages.size() >= 2; }));
    pumpEvents(100);
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{kConnectionSuccessText, kReceiveSuccessText}));
    EXPECT_EQ(mainWindow.resultSet().count, 3);
}

TEST(UploadDialogTemplate, SizeAndControlsFollowTheTemplateInTheWindowsFont)
{
    CZepaDlg mainWindow;
    CCommDlg dialog(&mainWindow, currentPortFinder());
    ASSERT_EQ(dialog.font(), dialogFont());
    const DialogUnits units(dialogFont());
    EXPECT_EQ(dialog.size(), units.size(275, 142));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a fixed frame";

    auto* group = dialog.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    const struct {
        const char* name;
        QWidget* control;
        QRect templateUnits;
    } controls[] = {
        {"progress bar 1004", &dialog.progressBar(), {33, 90, 133, 19}},
        {"group box", group, {31, 22, 135, 53}},
        {"Refresh Dev 1001", &dialog.refreshButton(), {195, 23, 58, 23}},
        {"Upload Data 1005", &dialog.uploadButton(), {195, 58, 58, 21}},
        {"Cancel 1006", &dialog.cancelButton(), {195, 89, 57, 22}},
        {"status line 1002", &dialog.statusLine(), {50, 45, 101, 14}},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        const QRect& t = c.templateUnits;
        EXPECT_EQ(c.control->geometry(), units.rect(t.x(), t.y(), t.width(), t.height()));
    }
    EXPECT_EQ(dialog.statusLine().text(), "No Device");
}

// The Upload command runs the dialog modally; here it is ended as soon as it
// has reported its discovery.
TEST(UploadCommand, RunsTheDialogModallyOnTheMainWindow)
{
    RecordingPrompts prompts;
    UserPrompts::install(&prompts);
    FixedPortFinder finder("");
    installPortFinder(&finder);
    CZepaDlg mainWindow;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = mainWindow.findChild<CCommDlg*>();
        if (dialog && !prompts.messages.empty())
            dialog->reject();
    });
    closer.start(10);
    mainWindow.onUpload();
    EXPECT_EQ(prompts.messages, std::vector<std::string>{kConnectionFailedText});
    EXPECT_EQ(finder.runs, 1);
    installPortFinder(nullptr);
    UserPrompts::install(nullptr);
}

}  // namespace
