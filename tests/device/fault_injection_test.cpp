// Faults on the line and stops by the user, where the user meets them: the
// real upload dialog on a real main window (offscreen), the real link through
// a pty to the tester emulator, messages answered by a fake. Whatever happens,
// the user is told the right thing and the main window ends either fully
// replaced by the verified reply or unchanged byte for byte.

#include "app/zepa_dlg.h"
#include "device/comm_dlg.h"
#include "device/device_texts.h"
#include "device/qt_port_finder.h"
#include "device/upload_protocol.h"
#include "device_test_support.h"
#include "results/result_list.h"
#include "scripted_prompts.h"
#include "ui/result_list_widget.h"
#include "ui/result_table_model.h"
#include "ui/user_prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace zepa;
using zepa::test::FixedPortFinder;
using zepa::test::kPatientWatchdogMs;
using zepa::test::pumpEvents;
using zepa::test::ScriptedPrompts;
using zepa::test::waitFor;

using Rows = std::vector<std::vector<std::string>>;

// Longest any single wait may take: far beyond the 3 s watchdog, so only a hang reaches it.
constexpr int kHangMs = 20000;
// Long enough for a queued delivery or one more receive cycle to show itself.
constexpr int kSettleMs = 150;
// Long enough for the link to read bytes that come late, were it still listening.
constexpr int kLateBytesMs = 3 * kReceiveCycleMs;

const std::string kConnected = kConnectionSuccessText;
const std::string kReceived = kReceiveSuccessText;
const std::string kTimedOut = kReceiveTimeoutText;
const std::string kReceiveError = uploadErrorText(UploadError::ReceiveError, {});
// The timeout's message with the line that the tester's port went away; it
// names the port, which is each row's own.
const std::string kPortGone = "(timeout: the port went away)";

std::string shownText(const std::string& expected, const std::string& device)
{
    return expected == kPortGone ? uploadErrorText(UploadError::PortGone, PortId{0, device}) : expected;
}

enum class Outcome {
    Replaced,    // the main window holds the verified reply, list rebuilt from it
    Unchanged,   // the seeded results, byte for byte, and the same rows
};

Rows listRows(const ResultCells& cells, int rowCount)
{
    Rows rows(std::size_t(std::max(rowCount, 0)));
    for (int row = 0; row < rowCount; ++row)
        for (int column = 0; column < kResultColumns; ++column)
            rows[std::size_t(row)].push_back(cells.cellText(row, column));
    return rows;
}

Rows listRows(CZepaDlg& window)
{
    return listRows(window.resultList().resultModel().table(), window.resultList().rowCount());
}

Rows rowsOf(const ResultSet& set)
{
    ResultTable table;
    fillResultList(table, set);
    return listRows(table, table.rowCount());
}

// Where two lists first differ, for a failure one can read; empty when they are equal.
std::string firstDifference(const Rows& actual, const Rows& expected)
{
    if (actual.size() != expected.size())
        return std::to_string(actual.size()) + " rows instead of " + std::to_string(expected.size());
    for (std::size_t row = 0; row < actual.size(); ++row)
        for (std::size_t column = 0; column < actual[row].size(); ++column)
            if (actual[row][column] != expected[row][column])
                return "row " + std::to_string(row) + ", column " + std::to_string(column) + ": \""
                       + actual[row][column] + "\" instead of \"" + expected[row][column] + "\"";
    return {};
}

// The main window's results before any exchange: 37 records, none like the tester's.
ResultSet seededSet()
{
    const ResultSet many = generateResultSet(kRecordSlots);
    ResultSet set{};
    set.count = 37;
    for (int slot = 0; slot < set.count; ++slot)
        set.records[slot] = many.records[kRecordSlots - 1 - slot];
    return set;
}

// What a sound exchange must leave in the main window: the tester's set, with
// a record damaged on the way marked 255 ("(Error)" in the list).
ResultSet verifiedReply(const EmulatorConfig& config)
{
    ResultSet expected = config.set;
    if (const auto slot = config.faults.corruptRecord) {
        ResultRecord& record = expected.records[*slot];
        record.groups[0].linkMap[0] ^= 0x01;   // the emulator's damage
        record.pinCount = kDamagedPinCount;
    }
    return expected;
}

// One exchange as the user meets it: a main window seeded with known results,
// the upload dialog on it, and the tester emulator on a pty.
class Bench {
public:
    Bench(const ScriptedPrompts& prompts, const EmulatorConfig& tester, int watchdogMs = kWatchdogMs)
        : config(tester), emulator(tester), prompts_(prompts), firstMessage_(prompts.messages.size()),
          watchdogMs_(watchdogMs)
    {}
    ~Bench() { dialog.reset(); }   // ends the link before the emulator goes
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // Opens the dialog on the emulator's pty; true once it has told its discovery.
    bool open()
    {
        std::string error;
        if (!emulator.open(error)) {
            ADD_FAILURE() << error;
            return false;
        }
        finder = std::make_unique<FixedPortFinder>(emulator.slavePath());
        installPortFinder(finder.get());
        mainWindow.showResults(seededSet());
        seeded = mainWindow.resultSet();
        seededRows = listRows(mainWindow);

        dialog = std::make_unique<CCommDlg>(&mainWindow, currentPortFinder());
        QObject::connect(dialog.get(), &CCommDlg::resultsReceived, &mainWindow, &CZepaDlg::showResults);
        dialog->link().setWatchdogPeriod(watchdogMs_);
        QObject::connect(&dialog->progressBar(), &QProgressBar::valueChanged, [this](int position) {
            if (position >= 20 && position <= 190)
                progressShown = true;
        });
        dialog->show();
        return waitFor([this] { return !messages().empty(); }, kHangMs);
    }
    // The tester answers from here on; line noise goes out at once.
    void startTester() { emulator.start(); }

    void upload()
    {
        ++uploadsStarted;
        dialog->uploadButton().click();
    }
    // What this bench's dialog has shown, in order.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> shown;
        for (qsizetype i = firstMessage_; i < prompts_.messages.size(); ++i)
            if (prompts_.messageOwners[i] == dialog.get())
                shown.push_back(prompts_.messages[i].toStdString());
        return shown;
    }
    int uploadsEnded() const { return int(messages().size()) - 1; }   // after the connection message
    bool buttonsAllEnabled()
    {
        return dialog->refreshButton().isEnabled() && dialog->uploadButton().isEnabled()
               && dialog->cancelButton().isEnabled();
    }

    void expectUnchanged()
    {
        EXPECT_EQ(std::memcmp(&seeded, &mainWindow.resultSet(), kResultSetSize), 0) << "results changed";
        EXPECT_EQ(firstDifference(listRows(mainWindow), seededRows), "") << "the list changed";
    }
    void expectReplaced()
    {
        const ResultSet expected = verifiedReply(config);
        const ResultSet& actual = mainWindow.resultSet();
        const std::size_t reply = replySize(expected.count);
        EXPECT_EQ(std::memcmp(&expected, &actual, reply), 0) << "not the verified reply";
        // Behind the reply: the link's fresh buffer, or bytes that came in the
        // completing read behind the reply (surplus, idle-line noise).
        const std::uint8_t filler = config.faults.surplus ? 0xEE : config.faults.noise ? 0x5A : 0;
        const auto tail = bytesOf(actual).subspan(reply);
        EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [&](std::uint8_t b) { return b == 0 || b == filler; }))
            << "bytes of the seeded set are left behind the reply";
        EXPECT_EQ(firstDifference(listRows(mainWindow), rowsOf(expected)), "") << "the list is not the reply's";
    }
    void expectOutcome(Outcome outcome)
    {
        if (outcome == Outcome::Replaced)
            expectReplaced();
        else
            expectUnchanged();
    }

    EmulatorConfig config;
    PtyTesterEmulator emulator;
    std::unique_ptr<FixedPortFinder> finder;
    CZepaDlg mainWindow;
    std::unique_ptr<CCommDlg> dialog;
    ResultSet seeded{};
    Rows seededRows;
    int uploadsStarted = 0;
    bool progressShown = false;

private:
    const ScriptedPrompts& prompts_;
    qsizetype firstMessage_;   // an earlier, destroyed dialog may have had the same address
    int watchdogMs_;
};

class FaultInjection : public ::testing::Test {
protected:
    void TearDown() override { installPortFinder(nullptr); }
    ScriptedPrompts prompts;
};

// ---- Faults on the line ---------------------------------------------------

// When the user asks again after an upload has ended.
enum class Retry {
    OnceDismissed,       // as soon as the message is dismissed
    HalfASecondLater,    // the user takes half a second over the message
    AsTheTesterGoesOn,   // once the stalled tester sends the rest of its first reply
};

struct FaultCase {
    const char* fault;
    int records;   // in the tester
    ReplyFaults faults;
    double bytesPerSecond;               // 0: as fast as the pty takes them
    std::vector<std::string> messages;   // what each upload ends with; the user asks again after each but the last
    Outcome outcome;
    bool partArrives;   // the bar shows part of the reply before the fault
    Retry retry = Retry::OnceDismissed;
    // The tester holds the line's flow control shut for this long from the first
    // upload: the port cannot send the request frame (the link gives up on it
    // after 1 s), and the line is open again before the watchdog fires.
    int holdsRequestMs = 0;
    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.fault; }
};

const FaultCase kFaultCases[] = {
    {"a sound reply", 10, {}, 0, {kReceived}, Outcome::Replaced, false},
    {"an empty tester", 0, {}, 0, {kReceived}, Outcome::Replaced, false},
    // The pause lets the link read what came before the hang-up.
    // A line hung up (an unplugged tester) ends the upload at once, without the watchdog.
    {"hang-up mid-reply",
     10,
     {.hangUpAfter = replySize(4) + 100, .pauseAt = replySize(4) + 100, .pauseMs = 500},
     0,
     {kPortGone},
     Outcome::Unchanged,
     true},
    {"hang-up as the request arrives", 10, {.hangUpAfter = 0}, 0, {kPortGone}, Outcome::Unchanged, false},
    {"noise on the idle line before each of two requests",
     10,
     {.noise = 64},
     0,
     {kReceived, kReceived},
     Outcome::Replaced,
     false},
    {"surplus bytes after the reply", 10, {.surplus = 300}, 0, {kReceived}, Outcome::Replaced, false},
    {"surplus bytes after a full set of 100", 100, {.surplus = 500}, 0, {kReceived}, Outcome::Replaced, false},
    {"count byte 101", 100, {.countOverride = 101}, 0, {kReceiveError}, Outcome::Unchanged, false},
    {"count byte 255", 100, {.countOverride = 255}, 0, {kReceiveError}, Outcome::Unchanged, false},
    {"a corrupted record", 10, {.corruptRecord = 3}, 0, {kReceived}, Outcome::Replaced, false},
    // After a timeout, Upload Data starts a new exchange on the same connection.
    {"no reply, then a sound one",
     10,
     {.noReply = true, .firstReplyOnly = true},
     0,
     {kTimedOut, kReceived},
     Outcome::Replaced,
     false},
    {"a reply one byte short, then a sound one",
     2,
     {.stopAfter = replySize(2) - 1, .firstReplyOnly = true},
     0,
     {kTimedOut, kReceived},
     Outcome::Replaced,
     true},
    {"a reply that stops part-way", 10, {.stopAfter = replySize(6) + 17}, 0, {kTimedOut}, Outcome::Unchanged, true},
    {"a reply that stops after its count byte", 10, {.stopAfter = 1}, 0, {kTimedOut}, Outcome::Unchanged, false},
    // A byte a second keeps the watchdog alive; the whole reply's bound ends it.
    {"a reply that trickles a byte a second", 2, {}, 1.0, {kTimedOut}, Outcome::Unchanged, false},
    {"a line that never falls silent", 10, {.neverSilent = true}, 0, {kReceiveError}, Outcome::Unchanged, false},
    // The frame the port could not send must not go out late and fetch a reply:
    // only the watchdog ends that request.
    {"a request the port cannot send, then one it can",
     10,
     {},
     0,
     {kTimedOut, kReceived},
     Outcome::Replaced,
     false,
     Retry::OnceDismissed,
     2500},
    // The refused reply goes on for 2 s; the retry comes in the middle of it.
    {"a retry right after a count over 100",
     10,
     {.countOverride = 101, .firstReplyOnly = true},
     12000,
     {kReceiveError, kReceived},
     Outcome::Replaced,
     false,
     Retry::HalfASecondLater},
};

// Pauses of the tester 800 ms short of the 3 s watchdog and 800 ms past it. The
// tester times each pause from the link's read of what came before it; these
// rows run in a group of their own, so that a busy machine delays the window's
// handling of the watchdog as little as it can.
const FaultCase kWatchdogMarginCases[] = {
    // Over 3 s from request to completion: only the watchdog's restart after each read keeps it alive.
    {"a pause of 2200 ms inside the reply",
     10,
     {.pauseAt = 1000, .pauseMs = 2200},
     1500,
     {kReceived},
     Outcome::Replaced,
     true},
    {"a pause of 3800 ms inside the reply",
     10,
     {.pauseAt = 1000, .pauseMs = 3800},
     0,
     {kTimedOut},
     Outcome::Unchanged,
     true},
    {"a pause of 2200 ms before the reply",
     10,
     {.pauseAt = 0, .pauseMs = 2200},
     0,
     {kReceived},
     Outcome::Replaced,
     false},
    {"a pause of 3800 ms before the reply",
     10,
     {.pauseAt = 0, .pauseMs = 3800},
     0,
     {kTimedOut},
     Outcome::Unchanged,
     false},
    // The tester stalls past the watchdog, then sends the rest of its reply
    // (0.8 s of it); the user asks again as it goes on, and the tester answers
    // that request once it has finished.
    {"a retry right after a timeout mid-reply",
     30,
     {.pauseAt = 1000, .pauseMs = 3800, .firstReplyOnly = true},
     8000,
     {kTimedOut, kReceived},
     Outcome::Replaced,
     true,
     Retry::AsTheTesterGoesOn},
};

bool userAsksAgain(const FaultCase& row, Bench& bench, const QElapsedTimer& sinceEnd)
{
    switch (row.retry) {
    case Retry::OnceDismissed:
        return true;
    case Retry::HalfASecondLater:
        return sinceEnd.elapsed() >= 500;
    case Retry::AsTheTesterGoesOn:
        return bench.emulator.replyBytesSent() > *row.faults.pauseAt;
    }
    return true;
}

// Whose watchdog is the tester's 3 s: every row's where its margins are the
// subject, else only an upload's that the watchdog must end.
enum class Watchdog { OnlyWhereItEnds, Everywhere };

// Runs the rows' exchanges side by side, so a group of watchdog cases costs one watchdog.
void runFaultTable(const ScriptedPrompts& prompts, std::span<const FaultCase> rows, Watchdog realWatchdog)
{
    std::vector<std::unique_ptr<Bench>> benches;
    for (const FaultCase& row : rows) {
        SCOPED_TRACE(row.fault);
        auto bench = std::make_unique<Bench>(
            prompts, EmulatorConfig{generateResultSet(row.records), row.faults, row.bytesPerSecond});
        ASSERT_TRUE(bench->open());
        ASSERT_EQ(bench->messages(), std::vector<std::string>{kConnected});
        benches.push_back(std::move(bench));
    }
    for (std::size_t i = 0; i < benches.size(); ++i) {
        benches[i]->startTester();   // idle-line noise is on the line from here on
        if (rows[i].holdsRequestMs > 0)
            ASSERT_TRUE(benches[i]->emulator.holdClientOutput(true));
    }

    const auto upload = [&](std::size_t i) {
        Bench& bench = *benches[i];
        const bool endsInTimeout = rows[i].messages[std::size_t(bench.uploadsStarted)] == kTimedOut;
        const bool real = realWatchdog == Watchdog::Everywhere || endsInTimeout;
        bench.dialog->link().setWatchdogPeriod(real ? kWatchdogMs : kPatientWatchdogMs);
        bench.upload();
    };
    for (std::size_t i = 0; i < benches.size(); ++i)
        upload(i);
    QElapsedTimer sinceFirstUpload;
    sinceFirstUpload.start();
    std::vector<QElapsedTimer> sinceEnd(benches.size());
    std::vector<int> endsSeen(benches.size(), 0);
    const auto advance = [&] {
        bool allEnded = true;
        for (std::size_t i = 0; i < benches.size(); ++i) {
            Bench& bench = *benches[i];
            if (rows[i].holdsRequestMs > 0 && sinceFirstUpload.elapsed() >= rows[i].holdsRequestMs)
                bench.emulator.holdClientOutput(false);
            const int ended = bench.uploadsEnded();
            if (ended >= int(rows[i].messages.size()))
                continue;
            allEnded = false;
            if (ended != endsSeen[i]) {
                endsSeen[i] = ended;
                sinceEnd[i].start();
            }
            // The user asks again once the last upload has ended and its message is dismissed.
            if (ended == bench.uploadsStarted && bench.buttonsAllEnabled()
                && userAsksAgain(rows[i], bench, sinceEnd[i]))
                upload(i);
        }
        return allEnded;
    };
    ASSERT_TRUE(waitFor(advance, kHangMs));
    // Bytes held back past the watchdog arrive now; they must change nothing.
    ASSERT_TRUE(waitFor(
        [&] { return std::none_of(benches.begin(), benches.end(), [](auto& b) { return b->emulator.pausing(); }); },
        kHangMs));
    pumpEvents(kLateBytesMs);

    for (std::size_t i = 0; i < benches.size(); ++i) {
        const FaultCase& row = rows[i];
        Bench& bench = *benches[i];
        SCOPED_TRACE(row.fault);
        std::vector<std::string> expected{kConnected};
        for (const std::string& message : row.messages)
            expected.push_back(shownText(message, bench.emulator.slavePath()));
        EXPECT_EQ(bench.messages(), expected);
        EXPECT_TRUE(bench.buttonsAllEnabled());
        EXPECT_EQ(bench.dialog->barPosition(), 0);
        if (row.partArrives)
            EXPECT_TRUE(bench.progressShown) << "the fault came before any of the reply";
        bench.expectOutcome(row.outcome);
        if (row.faults.corruptRecord)
            EXPECT_EQ(bench.mainWindow.resultList().cellText(*row.faults.corruptRecord, 1), "(Error)");
    }
}

TEST_F(FaultInjection, EachFaultEndsInItsMessageWithTheResultsReplacedOrUnchanged)
{
    runFaultTable(prompts, kFaultCases, Watchdog::OnlyWhereItEnds);
}

TEST_F(FaultInjection, PausesShortOfTheWatchdogPassAndLongerOnesTimeOut)
{
    runFaultTable(prompts, kWatchdogMarginCases, Watchdog::Everywhere);
}

// ---- Stops and closes at every stage of an exchange -------------------------

enum class Stage {
    ConnectionShown,   // inside the message that reports the discovery
    Idle,              // connected, before any request
    Sending,           // right after "Upload Data", before any event is handled
    Receiving,         // the bar has moved, the reply is still arriving
    SuccessShown,      // inside the success message
    Done,              // the success message dismissed
};

enum class Way { Cancel, Escape, CloseBox, RefreshDev };

enum class Effect {
    Closes,       // the dialog ends, its link stopped
    Reconnects,   // a fresh discovery and connection
    Ignored,      // the button is disabled at this stage: the exchange goes on
};

const char* nameOf(Stage stage)
{
    switch (stage) {
    case Stage::ConnectionShown:
        return "while the connection message is shown";
    case Stage::Idle:
        return "before any request";
    case Stage::Sending:
        return "right after Upload Data";
    case Stage::Receiving:
        return "mid-reception";
    case Stage::SuccessShown:
        return "while the success message is shown";
    case Stage::Done:
        return "after completion";
    }
    return "?";
}

const char* nameOf(Way way)
{
    switch (way) {
    case Way::Cancel:
        return "Cancel";
    case Way::Escape:
        return "Escape";
    case Way::CloseBox:
        return "the close box";
    case Way::RefreshDev:
        return "Refresh Dev";
    }
    return "?";
}

struct StopCase {
    Stage stage;
    Way way;
    Effect effect;
    Outcome outcome;
    std::vector<std::string> messages;   // all the dialog has shown once things have settled
};

const StopCase kStopCases[] = {
    {Stage::ConnectionShown, Way::Cancel, Effect::Closes, Outcome::Unchanged, {kConnected}},
    {Stage::ConnectionShown, Way::Escape, Effect::Closes, Outcome::Unchanged, {kConnected}},
    {Stage::ConnectionShown, Way::CloseBox, Effect::Closes, Outcome::Unchanged, {kConnected}},
    {Stage::ConnectionShown, Way::RefreshDev, Effect::Reconnects, Outcome::Unchanged, {kConnected, kConnected}},

    {Stage::Idle, Way::Cancel, Effect::Closes, Outcome::Unchanged, {kConnected}},
    {Stage::Idle, Way::Escape, Effect::Closes, Outcome::Unchanged, {kConnected}},
    {Stage::Idle, Way::CloseBox, Effect::Closes, Outcome::Unchanged, {kConnected}},
    {Stage::Idle, Way::RefreshDev, Effect::Reconnects, Outcome::Unchanged, {kConnected, kConnected}},

    {Stage::Sending, Way::Cancel, Effect::Ignored, Outcome::Replaced, {kConnected, kReceived}},
    {Stage::Sending, Way::Escape, Effect::Closes, Outcome::Unchanged, {kConnected}},
    {Stage::Sending, Way::CloseBox, Effect::Closes, Outcome::Unchanged, {kConnected}},
    {Stage::Sending, Way::RefreshDev, Effect::Ignored, Outcome::Replaced, {kConnected, kReceived}},

    {Stage::Receiving, Way::Cancel, Effect::Ignored, Outcome::Replaced, {kConnected, kReceived}},
    {Stage::Receiving, Way::Escape, Effect::Closes, Outcome::Unchanged, {kConnected}},
    {Stage::Receiving, Way::CloseBox, Effect::Closes, Outcome::Unchanged, {kConnected}},
    {Stage::Receiving, Way::RefreshDev, Effect::Ignored, Outcome::Replaced, {kConnected, kReceived}},

    // The results were copied before the message: a close then keeps them.
    {Stage::SuccessShown, Way::Cancel, Effect::Ignored, Outcome::Replaced, {kConnected, kReceived}},
    {Stage::SuccessShown, Way::Escape, Effect::Closes, Outcome::Replaced, {kConnected, kReceived}},
    {Stage::SuccessShown, Way::CloseBox, Effect::Closes, Outcome::Replaced, {kConnected, kReceived}},
    {Stage::SuccessShown, Way::RefreshDev, Effect::Ignored, Outcome::Replaced, {kConnected, kReceived}},

    {Stage::Done, Way::Cancel, Effect::Closes, Outcome::Replaced, {kConnected, kReceived}},
    {Stage::Done, Way::Escape, Effect::Closes, Outcome::Replaced, {kConnected, kReceived}},
    {Stage::Done, Way::CloseBox, Effect::Closes, Outcome::Replaced, {kConnected, kReceived}},
    {Stage::Done, Way::RefreshDev, Effect::Reconnects, Outcome::Replaced, {kConnected, kReceived, kConnected}},
};

void act(CCommDlg& dialog, Way way)
{
    switch (way) {
    case Way::Cancel:
        dialog.cancelButton().click();   // a disabled button does nothing
        break;
    case Way::Escape: {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &escape);
        break;
    }
    case Way::CloseBox:
        dialog.close();   // a QCloseEvent, as from the caption's button
        break;
    case Way::RefreshDev:
        dialog.refreshButton().click();
        break;
    }
}

// One stop or close beside the others: its own tester, dialog and main window,
// moved on a step at a time by the shared event loop.
class StopRun {
public:
    // No row waits for the watchdog: it gives the line time.
    StopRun(const ScriptedPrompts& prompts, const StopCase& row)
        : row_(row), bench_(prompts, testerFor(row), kPatientWatchdogMs)
    {}

    std::string name() const { return std::string(nameOf(row_.way)) + " " + nameOf(row_.stage); }
    Bench& bench() { return bench_; }

    bool open()
    {
        if (!bench_.open())
            return false;
        bench_.startTester();
        return true;
    }

    // Two stages are inside a message: the step comes while its box is up.
    void whileMessageIsShown(const QString& text)
    {
        const QString inside = row_.stage == Stage::ConnectionShown ? QString::fromStdString(kConnected)
                               : row_.stage == Stage::SuccessShown  ? QString::fromStdString(kReceived)
                                                                    : QString();
        if (!acted_ && !inside.isEmpty() && text == inside) {
            acted_ = true;
            act(*bench_.dialog, row_.way);
        }
    }

    // One look at the run; true once it has finished and been checked.
    bool advance()
    {
        SCOPED_TRACE(name());
        switch (phase_) {
        case Phase::Stepping:
            if (stepTaken())
                phase_ = Phase::Settling;
            return false;
        case Phase::Settling:
            if (bench_.messages().size() < row_.messages.size())
                return false;
            if (!settling_.isValid())
                settling_.start();
            if (settling_.elapsed() < kSettleMs)   // nothing more may come: no success after a stop
                return false;
            checkSettled();
            phase_ = row_.effect == Effect::Closes ? Phase::Finished : Phase::Retrying;
            return phase_ == Phase::Finished;
        case Phase::Retrying:
            // The dialog is still usable: a further upload succeeds.
            if (shownBeforeRetry_ == 0) {
                if (!bench_.buttonsAllEnabled())
                    return false;
                shownBeforeRetry_ = bench_.messages().size();
                bench_.upload();
                return false;
            }
            if (bench_.messages().size() == shownBeforeRetry_)
                return false;
            EXPECT_EQ(bench_.messages().back(), kReceived);
            bench_.expectReplaced();
            phase_ = Phase::Finished;
            return true;
        case Phase::Finished:
            return true;
        }
        return true;
    }

private:
    enum class Phase { Stepping, Settling, Retrying, Finished };

    static EmulatorConfig testerFor(const StopCase& row)
    {
        // Mid-reception, the step comes inside a pause halfway through the reply.
        EmulatorConfig tester{generateResultSet(30), {}, 0};
        if (row.stage == Stage::Receiving) {
            tester.faults.pauseAt = replySize(15);
            tester.faults.pauseMs = 1000;
        }
        return tester;
    }

    // Takes the row's step once its moment has come; true once taken.
    bool stepTaken()
    {
        const bool uploadFirst = row_.stage != Stage::ConnectionShown && row_.stage != Stage::Idle;
        if (uploadFirst && bench_.uploadsStarted == 0)
            bench_.upload();
        switch (row_.stage) {
        case Stage::ConnectionShown:
        case Stage::SuccessShown:
            return acted_;
        case Stage::Idle:
        case Stage::Sending:   // before any event is handled
            break;
        case Stage::Receiving:
            if (bench_.dialog->barPosition() < 20)
                return false;
            EXPECT_LT(bench_.dialog->barPosition(), 200);
            EXPECT_EQ(bench_.messages().size(), 1u) << "the reply was whole before the stop";
            break;
        case Stage::Done:
            if (bench_.messages().size() < 2)
                return false;
            break;
        }
        act(*bench_.dialog, row_.way);
        return true;
    }

    void checkSettled()
    {
        EXPECT_EQ(bench_.messages(), row_.messages);
        bench_.expectOutcome(row_.outcome);
        if (row_.effect == Effect::Closes) {
            EXPECT_FALSE(bench_.dialog->isVisible());
            EXPECT_EQ(bench_.dialog->result(), QDialog::Rejected);
            EXPECT_FALSE(bench_.dialog->link().hasWorker()) << "the port is still held";
            return;
        }
        EXPECT_TRUE(bench_.dialog->isVisible());
        EXPECT_EQ(bench_.finder->runs, row_.effect == Effect::Reconnects ? 2 : 1);
    }

    const StopCase& row_;
    Bench bench_;
    Phase phase_ = Phase::Stepping;
    bool acted_ = false;
    QElapsedTimer settling_;
    std::size_t shownBeforeRetry_ = 0;
};

// All rows run side by side, each with its own tester and dialog.
TEST_F(FaultInjection, StopOrCloseAtEveryStageEndsCleanly)
{
    std::vector<std::unique_ptr<StopRun>> runs;
    prompts.whileMessageIsShown = [&](QWidget* owner, const QString& text) {
        for (auto& run : runs)
            if (run->bench().dialog.get() == owner)
                run->whileMessageIsShown(text);
    };
    for (const StopCase& row : kStopCases) {
        runs.push_back(std::make_unique<StopRun>(prompts, row));
        SCOPED_TRACE(runs.back()->name());
        ASSERT_TRUE(runs.back()->open());
    }
    const auto advanceAll = [&] {
        bool allFinished = true;
        for (auto& run : runs)
            allFinished = run->advance() && allFinished;
        return allFinished;
    };
    EXPECT_TRUE(waitFor(advanceAll, kHangMs));
    for (auto& run : runs)
        EXPECT_TRUE(run->advance()) << run->name() << ": never finished";
    prompts.whileMessageIsShown = nullptr;   // it refers to the runs
}

}   // namespace
