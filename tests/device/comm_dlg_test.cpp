// The upload dialog as the user meets it: the real widgets (offscreen), the
// real link through a pty to the tester emulator, messages answered by a fake.

#include "app/zepa_dlg.h"
#include "device/comm_dlg.h"
#include "device/device_texts.h"
#include "device/qt_port_finder.h"
#include "device/upload_protocol.h"
#include "device_test_support.h"
#include "ui/dialog_units.h"
#include "ui/result_list_widget.h"
#include "ui/user_prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using namespace zepa;
using zepa::test::FixedPortFinder;
using zepa::test::pumpEvents;
using zepa::test::waitFor;

// Drives CCommDlg and the main window's Upload command through their real signals and event loop.
// The prompts below replace modal message boxes: they store each text and then call an optional
// hook, which lets a test look at the dialog or press its buttons while the message is up. The
// fixture starts an emulator, hands its pty to the dialog through a fixed port finder, and shows
// the dialog; the tests then wait on the stored messages. Prompts and finder are installed
// globally as plain pointers, so each test must withdraw them before the objects go.
class RecordingPrompts final : public UserPrompts {
public:
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
    DiscardAnswer askToDiscard(QWidget*, const QString&) override { return DiscardAnswer::Cancel; }
    void message(QWidget*, const QString& text) override
    {
        // Stored before the hook runs, so the hook already finds its own text in the list.
        messages.push_back(text.toStdString());
        if (onMessage)
            onMessage(text.toStdString());
    }
    std::vector<std::string> messages;
    std::function<void(const std::string&)> onMessage;
};

// The enabled state of the three buttons as one value, so that a test compares them in one step
// and a failure prints all three.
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
// After a failed discovery or opening: the user may search again or leave, but not upload.
const ButtonStates kNoUpload{true, false, true};
// During an upload, and still while its success message is shown.
const ButtonStates kAllDisabled{false, false, false};

// A main window with known results, the dialog on it, and the tester's pty.
class UploadDialogTest : public ::testing::Test {
protected:
    void SetUp() override { UserPrompts::install(&prompts); }
    void TearDown() override
    {
        // The dialog goes first, while the finder and the prompts it was given are still
        // installed. Its destruction also removes it from its parent, the main window, which would
        // otherwise delete it a second time.
        dialog.reset();
        installPortFinder(nullptr);
        UserPrompts::install(nullptr);
    }

    // Opens the dialog on the emulator's pty.
    // `watchdogMs`: none leaves the dialog's own.
    void openDialog(EmulatorConfig config, std::optional<int> watchdogMs = kWatchdogMs)
    {
        emulator = zepa::test::startEmulator(std::move(config));
        openDialogOn(emulator->slavePath(), watchdogMs);
    }
    // Opens the dialog with discovery finding `device` (empty: nothing).
    void openDialogOn(const std::string& device, std::optional<int> watchdogMs = kWatchdogMs)
    {
        // Installed before the dialog is built, because its constructor receives
        // currentPortFinder().
        finder = std::make_unique<FixedPortFinder>(device);
        installPortFinder(finder.get());
        // Four results, a count no upload in these tests sends, so a replaced set cannot pass for
        // the old one.
        mainWindow.showResults(generateResultSet(4));
        before = mainWindow.resultSet();
        // As the Upload command wires it: the window takes what the dialog hands back.
        dialog = std::make_unique<CCommDlg>(&mainWindow, currentPortFinder());
        QObject::connect(dialog.get(), &CCommDlg::resultsReceived, &mainWindow, &CZepaDlg::showResults);
        // Set before show(), so the link has this period from the start of the connection.
        if (watchdogMs)
            dialog->link().setWatchdogPeriod(*watchdogMs);
        // The last chance to change the link before the port is opened; a line setup installed
        // after show() could come too late.
        if (beforeShow)
            beforeShow();
        dialog->show();
        // ASSERT_TRUE returns from the function it stands in, which is why these helpers return
        // void.
        ASSERT_TRUE(waitFor(shownEnough));
    }

    // Compares kResultSetSize bytes and not just the count, so a single altered record shows too.
    bool mainWindowUnchanged() { return std::memcmp(&before, &mainWindow.resultSet(), kResultSetSize) == 0; }

    // Members are destroyed in reverse order, so the dialog, declared after the window, the
    // emulator and the finder, goes before them.
    RecordingPrompts prompts;
    CZepaDlg mainWindow;
    ResultSet before{};
    std::unique_ptr<PtyTesterEmulator> emulator;
    std::unique_ptr<FixedPortFinder> finder;
    std::unique_ptr<CCommDlg> dialog;
    // Optional; runs once the dialog exists and before it is shown.
    std::function<void()> beforeShow;
    // When openDialogOn may return: by default once the dialog has reported how the connection
    // went. A test that stops earlier, while no message has come yet, puts its own condition here.
    std::function<bool()> shownEnough = [this] { return !prompts.messages.empty(); };
};

TEST_F(UploadDialogTest, TemplateLayoutAndTexts)
{
    openDialogOn("");
    EXPECT_EQ(dialog->windowTitle(), "Upload Data");
    EXPECT_EQ(dialog->refreshButton().text(), "Refresh Dev");
    EXPECT_EQ(dialog->uploadButton().text(), "Upload Data");
    EXPECT_EQ(dialog->cancelButton().text(), "Cancel");
    // The range starts at 1, so the position 0 that an idle dialog reports lies below it: an empty
    // bar, not a value on it.
    EXPECT_EQ(dialog->progressBar().minimum(), 1);
    EXPECT_EQ(dialog->progressBar().maximum(), 200);
    // A default button would be pressed by Enter anywhere in the dialog;
    // EnterDoesNothingAndEscapeCloses relies on there being none.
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
    // The failure, then what to do about it, as a port's own reasons say.
    EXPECT_EQ(prompts.messages, std::vector<std::string>{noTesterFoundText()});
    // rfind with position 0 looks only at the start, so this is a prefix check.
    EXPECT_EQ(noTesterFoundText().rfind(kConnectionFailedText, 0), 0u);
    EXPECT_NE(noTesterFoundText().find("Plug it in, check its USB cable"), std::string::npos);
    // With a blank on either side, unlike the template's own "No Device" in a dialog not yet
    // shown, so the text proves that the search has run.
    EXPECT_EQ(dialog->statusLine().text(), " No Device ");
    EXPECT_EQ(statesOf(*dialog), kNoUpload);
    EXPECT_EQ(dialog->barPosition(), 0);
}

TEST_F(UploadDialogTest, PortThatCannotBeOpenedIsAFailedConnection)
{
    openDialogOn("/dev/pts/no-such-terminal");
    // The program's line, then why in the system's words and what to do.
    const std::string openFailed =
        "\n     Open COM:/dev/pts/no-such-terminal failed!     \n"
        "     No such file or directory: /dev/pts/no-such-terminal is gone. "
        "Plug the tester in again, then try again.     \n";
    // Two messages in this order: the reason for this port, then the general failure. With no
    // device at all there is just one.
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{openFailed, kConnectionFailedText}));
    EXPECT_EQ(dialog->statusLine().text(), " No Device ");
    EXPECT_EQ(statesOf(*dialog), kNoUpload);
    // A failed opening leaves no worker, and an upload is then refused until the user refreshes.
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
    // Connected after the dialog has opened, so it records just the positions of the upload.
    QObject::connect(&dialog->progressBar(), &QProgressBar::valueChanged,
                     [&](int value) { positions.push_back(value); });
    // Filled in by the hook while the success message is up: as soon as it returns, the dialog
    // enables its buttons and empties the bar. The -1 values show when the hook never ran.
    ButtonStates atSuccess{};
    int barAtSuccess = -1;
    int rowsAtSuccess = -1;
    prompts.onMessage = [&](const std::string&) {
        atSuccess = statesOf(*dialog);
        barAtSuccess = dialog->barPosition();
        rowsAtSuccess = mainWindow.resultList().rowCount();
    };
    dialog->uploadButton().click();
    // click() runs the handler before it returns, so the buttons are off and the bar stands at 10
    // before the event loop turns again.
    EXPECT_EQ(statesOf(*dialog), kAllDisabled);
    EXPECT_EQ(dialog->barPosition(), 10);
    // The first message was the successful connection; the second ends the upload.
    ASSERT_TRUE(waitFor([&] { return prompts.messages.size() == 2; }));

    EXPECT_EQ(prompts.messages.back(), kReceiveSuccessText);
    EXPECT_EQ(atSuccess, kAllDisabled);
    EXPECT_EQ(barAtSuccess, 200);
    // The results reach the window before the user is told, so the ten new rows are already there
    // behind the message.
    EXPECT_EQ(rowsAtSuccess, 10) << "the list is rebuilt before the message";
    EXPECT_EQ(statesOf(*dialog), kAllEnabled);
    EXPECT_EQ(dialog->barPosition(), 0);
    // Whatever the read sizes: 10, rising steps of ten within 20..190, then 200.
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.front(), 10);
    // The bar is back at 0 by now, but that reset is not signalled as a value, so 200 stays the
    // last entry.
    EXPECT_EQ(positions.back(), 200);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // Skips the first and last entries, 10 and 200, which fall outside the 20 to 190 of the steps
    // between.
    for (std::size_t i = 1; i + 1 < positions.size(); ++i) {
        EXPECT_EQ(positions[i] % 10, 0);
        EXPECT_TRUE(positions[i] >= 20 && positions[i] <= 190) << positions[i];
    }
    // Five of ten records are half of the bar's 200, and the pause gives that value time to be
    // shown.
    EXPECT_NE(std::find(positions.begin(), positions.end(), 100), positions.end())
        << "nothing shown for the first half";

    // The dialog stays, with the focus on Cancel, which Enter presses.
    EXPECT_EQ(dialog->focusWidget(), &dialog->cancelButton());
    int closed = 0;
    QObject::connect(dialog.get(), &QDialog::rejected, [&] { ++closed; });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the focused button, which presses itself on Enter. Sent to the dialog, the same key
    // does nothing.
    QApplication::sendEvent(dialog->focusWidget(), &enter);
    EXPECT_EQ(closed, 1);

    ResultSet expected = config.set;
    // The altered record no longer matches its checksum, so it is stored with the damage mark in
    // place of its pin count.
    expected.records[7].pinCount = kDamagedPinCount;
    expected.records[7].groups[0].linkMap[0] ^= 0x01;   // the damage the emulator did
    // Compares just the bytes that a reply of ten records fills.
    EXPECT_EQ(std::memcmp(&expected, &mainWindow.resultSet(), replySize(10)), 0);
}

TEST_F(UploadDialogTest, ProgressValuesBelowTwoLeaveTheBar)
{
    openDialogOn("");
    CCommLink& link = dialog->link();
    // Called directly, since the Upload button is disabled without a tester.
    dialog->uploadData();   // no worker: refused with code 1
    EXPECT_EQ(prompts.messages.back(), "\n     Please refresh device!     \n");
    // The refusal enables all three buttons, although Upload was disabled before it.
    EXPECT_EQ(statesOf(*dialog), kAllEnabled);
    // A progress value is worth ten on the bar: 5 gives 50. The value 1 changes nothing, and 2
    // moves the bar back to 20, so it may fall as well as rise.
    emit link.progress(5);
    EXPECT_EQ(dialog->barPosition(), 50);
    emit link.progress(1);
    EXPECT_EQ(dialog->barPosition(), 50);
    emit link.progress(2);
    EXPECT_EQ(dialog->barPosition(), 20);
    // 21 would be 210, past the maximum of 200, and the bar keeps its 20.
    emit link.progress(21);
    EXPECT_EQ(dialog->barPosition(), 20);
    emit link.failed(UploadError::ReceiveError);
    EXPECT_EQ(prompts.messages.back(), "\n     Device receive error!     \n");
    EXPECT_EQ(dialog->barPosition(), 0);
}

// It opens with the focus on a button, drawn as such, whatever the connection
// came to: Space presses it, and Tab goes on from there.
TEST_F(UploadDialogTest, ItOpensWithAVisibleFocus)
{
    // The two rounds differ in whether Upload is enabled: without a tester the focus must not rest
    // on that disabled button.
    for (const bool tester : {false, true}) {
        SCOPED_TRACE(tester ? "a tester" : "no tester");
        if (tester)
            openDialog(EmulatorConfig{generateResultSet(3), {}, 0});
        else
            openDialogOn("");
        auto* focused = qobject_cast<QPushButton*>(dialog->focusWidget());
        ASSERT_TRUE(focused);
        EXPECT_TRUE(focused->isEnabled());
        // The button is drawn once with the focus and once without; equal pictures would mean the
        // user cannot see where the focus is.
        const QImage withFocus = focused->grab().toImage();
        focused->clearFocus();
        EXPECT_NE(focused->grab().toImage(), withFocus) << "the focus is not drawn";
        dialog.reset();
        // openDialogOn waits for the first message. One left over from this round would end the
        // next wait at once.
        prompts.messages.clear();
    }
}

TEST_F(UploadDialogTest, EnterDoesNothingAndEscapeCloses)
{
    openDialogOn("");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the dialog itself and not to the focused button, so it tests that Enter has no
    // default action.
    QApplication::sendEvent(dialog.get(), &enter);
    EXPECT_TRUE(dialog->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// The window sets no watchdog of its own: the link's is the tester's 3 s,
// not the patient one of the tests, nor anything a silent tester could hide in.
TEST_F(UploadDialogTest, ASilentTesterTimesOutAfterTheTestersThreeSeconds)
{
    EmulatorConfig config{generateResultSet(3), {}, 0};
    config.faults.noReply = true;
    // No period is passed, so the link keeps the one it was built with.
    openDialog(config, std::nullopt);
    QElapsedTimer clock;
    clock.start();
    dialog->uploadButton().click();
    // Waits longer than the patient watchdog, so if that were in force the test would still see
    // the timeout and fail on the measured time below.
    ASSERT_TRUE(waitFor([&] { return prompts.messages.size() == 2; }, zepa::test::kPatientWatchdogMs + 5000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(prompts.messages.back(), kReceiveTimeoutText);
    // The margin allows for a timer that fires slightly early: with 3 s the accepted range runs
    // from 2950 ms to just under 6000 ms.
    EXPECT_GE(elapsed, kWatchdogMs - 50);
    EXPECT_LT(elapsed, 2 * kWatchdogMs) << "the watchdog is not the tester's 3 s";
    EXPECT_EQ(statesOf(*dialog), kAllEnabled);
    // A timeout leaves the earlier results in place.
    EXPECT_TRUE(mainWindowUnchanged());
}

// The port opens on the link's thread: meanwhile the dialog is live and says
// what it is doing, and only Cancel may be pressed.
TEST_F(UploadDialogTest, WhileThePortOpensTheDialogSaysSoAndWaits)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    beforeShow = [&] {
        // The callback runs on the link's thread and holds the opening until the test sets
        // `released`. The predicate guards against spurious wake-ups, and the 10 s limit keeps a
        // failed test from hanging. Afterwards the ordinary line setup runs, so the connection can
        // still succeed.
        dialog->link().setLineSetup([&](QSerialPort& port) {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
            return CCommLink::setUpLine(port);
        });
    };
    // No message appears while the port is held, so the default condition would wait in vain.
    shownEnough = [&] { return dialog->statusLine().text().startsWith(QStringLiteral("Opening")); };
    openDialog(EmulatorConfig{generateResultSet(2), {}, 0});
    EXPECT_EQ(dialog->statusLine().text().toStdString(), "Opening port " + emulator->slavePath() + "...");
    EXPECT_EQ(statesOf(*dialog), (ButtonStates{false, false, true}));
    EXPECT_TRUE(prompts.messages.empty());
    {
        // The flag is changed under the mutex; otherwise the waiting thread could test it, miss
        // the notification and sleep on until its limit.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(waitFor([&] { return !prompts.messages.empty(); }));
    EXPECT_EQ(prompts.messages, std::vector<std::string>{kConnectionSuccessText});
    EXPECT_EQ(dialog->statusLine().text().toStdString(), "ZEPA-k Series  Port:" + emulator->slavePath());
    EXPECT_EQ(statesOf(*dialog), kAllEnabled);
}

TEST(UploadDialogTemplate, SizeAndControlsFollowTheTemplateInTheWindowsFont)
{
    CZepaDlg mainWindow;
    // Never shown, so this is the bare template: no search has run and no prompts or finder need
    // to be installed.
    CCommDlg dialog(&mainWindow, currentPortFinder());
    // The expected sizes are computed from dialogFont(), so with another font none of the
    // comparisons below would mean anything.
    ASSERT_EQ(dialog.font(), dialogFont());
    const DialogUnits units(dialogFont());
    EXPECT_EQ(dialog.size(), units.size(275, 142));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a fixed frame";

    auto* group = dialog.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    // Positions are in dialog units, which DialogUnits turns into pixels for the font; the name
    // appears in the failure trace.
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
    // onUpload() blocks in the dialog's own event loop, so only something that loop serves, such
    // as this timer, can close it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = mainWindow.findChild<CCommDlg*>();
        // The dialog may not exist yet at a tick, and it is closed only after the search has been
        // reported; until then the timer tries again every 10 ms.
        if (dialog && !prompts.messages.empty())
            dialog->reject();
    });
    closer.start(10);
    mainWindow.onUpload();
    EXPECT_EQ(prompts.messages, std::vector<std::string>{noTesterFoundText()});
    EXPECT_EQ(finder.runs, 1);
    // Both point at locals of this test and must be withdrawn before these go out of scope.
    installPortFinder(nullptr);
    UserPrompts::install(nullptr);
}

// A garbled line can bring a reply whose records mostly fail their checksum:
// they are stored as they came, and the status bar says what that success is worth.
TEST(UploadCommand, AReplyMostlyDamagedIsStoredAndTheStatusBarSaysSo)
{
    struct Case {
        int damaged;
        QString statusBar;
    };
    // With 9 damaged of 10 the bar shows the warning; with exactly half it ends up empty.
    for (const Case& c :
         {Case{9, QStringLiteral("9 of 10 results are damaged: check the cable and the tester")}, Case{5, QString()}}) {
        SCOPED_TRACE(c.damaged);
        EmulatorConfig config{generateResultSet(10), {}, 0};
        for (int slot = 0; slot < c.damaged; ++slot)
            config.set.records[slot].checksum ^= 0x5A;
        auto emulator = zepa::test::startEmulator(config);
        RecordingPrompts prompts;
        UserPrompts::install(&prompts);
        FixedPortFinder finder(emulator->slavePath());
        installPortFinder(&finder);
        CZepaDlg mainWindow;
        // Put there so that the second round proves something: an empty bar at the end means the
        // upload cleared the old text, not that nothing was ever shown.
        mainWindow.findChild<QStatusBar*>()->showMessage(QStringLiteral("an earlier message"));
        // The user presses Upload Data once connected, and closes once it has succeeded.
        prompts.onMessage = [&](const std::string& text) {
            auto* dialog = mainWindow.findChild<CCommDlg*>();
            // Queued, because the hook runs inside the dialog's own handler. The action follows
            // once that handler has returned: the buttons are off while the success message is up,
            // and the dialog should finish its work before it is closed.
            if (text == kConnectionSuccessText)
                QMetaObject::invokeMethod(
                    dialog, [dialog] { dialog->uploadButton().click(); }, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        };
        // Returns when the queued reject() has closed the dialog, so everything below sees the
        // final state.
        mainWindow.onUpload();
        EXPECT_EQ(prompts.messages, (std::vector<std::string>{kConnectionSuccessText, kReceiveSuccessText}));
        EXPECT_EQ(mainWindow.resultSet().count, 10);
        // Damage starts at slot 0, so the first record is a damaged one in both rounds.
        EXPECT_EQ(mainWindow.resultSet().records[0].pinCount, kDamagedPinCount) << "damaged records are kept, marked";
        EXPECT_EQ(mainWindow.findChild<QStatusBar*>()->currentMessage(), c.statusBar);
        installPortFinder(nullptr);
        UserPrompts::install(nullptr);
    }
}

}   // namespace
