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
#include "ui/result_list_widget.h"
#include "ui/user_prompts.h"
#include "device_test_support.h"
#include "results/result_list.h"
#include "scripted_prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zepa;
using zepa::test::FixedPortFinder;
using zepa::test::pumpEvents;
using zepa::test::ScriptedPrompts;
using zepa::test::waitFor;

using Rows = std::vector<std::vector<std::string>>;

// Longest any single wait may take: far beyond the 3 s watchdog, so only a hang reaches it.
constexpr int kHangMs = 20000;
// Long enough for a queued delivery or one more receive cycle to show itself.
constexpr int kSettleMs = 150;

const std::string kConnected = kConnectionSuccessText;
const std::string kReceived = kReceiveSuccessText;
const std::string kTimedOut = kReceiveTimeoutText;
const std::string kReceiveError = commErrorText(kReceiveErrorCode);

enum class Outcome {
    Replaced,   // the main window holds the verified reply, list rebuilt from it
    Unchanged,  // the seeded results, byte for byte, and the same rows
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
    return listRows(window.resultList(), window.resultList().rowCount());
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
    Bench(const ScriptedPrompts& prompts, const EmulatorConfig& tester)
        : config(tester), emulator(tester), prompts_(prompts), firstMessage_(prompts.messages.size())
    {
    }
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
};

class FaultInjection : public ::testing::Test {
protected:
    void TearDown() override { installPortFinder(nullptr); }
    ScriptedPrompts prompts;
};

// ---- Faults on the line ---------------------------------------------------

struct FaultCase {
    const char* fault;
    int records;             // in the tester
    ReplyFaults faults;
    double bytesPerSecond;   // 0: as fast as the pty takes them
    std::vector<std::string> messages;   // what each upload ends with; the user asks again after each but the last
    Outcome outcome;
    bool partArrives;        // the bar shows part of the reply before the fault
    int retryAfterMs = 0;    // how long the user takes to ask again (dismissing the message)
    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.fault; }
};

const FaultCase kFaultCases[] = {
    {"a sound reply", 10, {}, 0, {kReceived}, Outcome::Replaced, false},
    // The pause lets the link read what came before the hang-up.
    {"hang-up mid-reply", 10, {.hangUpAfter = replySize(4) + 100, .pauseAt = replySize(4) + 100, .pauseMs = 500}, 0,
     {kTimedOut}, Outcome::Unchanged, true},
    {"hang-up as the request arrives", 10, {.hangUpAfter = 0}, 0, {kTimedOut}, Outcome::Unchanged, false},
    {"noise on the idle line before each of two requests", 10, {.noise = 64}, 0, {kReceived, kReceived},
     Outcome::Replaced, false},
    // Pauses well clear of the 3 s watchdog on either side, so a busy machine cannot blur them.
    // Over 3 s from request to completion: only the watchdog's restart after each read keeps it alive.
    {"a pause of 2200 ms inside the reply", 10, {.pauseAt = 1000, .pauseMs = 2200}, 1500, {kReceived},
     Outcome::Replaced, true},
    {"a pause of 3800 ms inside the reply", 10, {.pauseAt = 1000, .pauseMs = 3800}, 0, {kTimedOut}, Outcome::Unchanged,
     true},
    {"a pause of 2200 ms before the reply", 10, {.pauseAt = 0, .pauseMs = 2200}, 0, {kReceived}, Outcome::Replaced,
     false},
    {"a pause of 3800 ms before the reply", 10, {.pauseAt = 0, .pauseMs = 3800}, 0, {kTimedOut}, Outcome::Unchanged,
     false},
    {"surplus bytes after the reply", 10, {.surplus = 300}, 0, {kReceived}, Outcome::Replaced, false},
    {"surplus bytes after a full set of 100", 100, {.surplus = 500}, 0, {kReceived}, Outcome::Replaced, false},
    {"count byte 101", 100, {.countOverride = 101}, 0, {kReceiveError}, Outcome::Unchanged, false},
    {"count byte 255", 100, {.countOverride = 255}, 0, {kReceiveError}, Outcome::Unchanged, false},
    {"a corrupted record", 10, {.corruptRecord = 3}, 0, {kReceived}, Outcome::Replaced, false},
    // After a timeout, Upload Data starts a new exchange on the same connection.
    {"no reply, then a sound one", 10, {.noReply = true, .firstReplyOnly = true}, 0, {kTimedOut, kReceived},
     Outcome::Replaced, false},
    {"a reply one byte short, then a sound one", 2, {.stopAfter = replySize(2) - 1, .firstReplyOnly = true}, 0,
     {kTimedOut, kReceived}, Outcome::Replaced, true},
    {"a reply that stops part-way", 10, {.stopAfter = replySize(6) + 17}, 0, {kTimedOut}, Outcome::Unchanged, true},
    {"a reply that stops after its count byte", 10, {.stopAfter = 1}, 0, {kTimedOut}, Outcome::Unchanged, false},
    {"a line that never falls silent", 10, {.neverSilent = true}, 0, {kReceiveError}, Outcome::Unchanged, false},
    // The tester stalls past the watchdog, then sends the rest of its reply
    // (0.5 s of it) while the user asks again; then it answers that request.
    // Its pause ends at most 400 ms after the timeout, before the retry.
    {"a retry right after a timeout mid-reply", 30, {.pauseAt = 1000, .pauseMs = 3400, .firstReplyOnly = true}, 12000,
     {kTimedOut, kReceived}, Outcome::Replaced, true, 500},
    // The refused reply goes on for 2 s; the retry comes in the middle of it.
    {"a retry right after a count over 100", 10, {.countOverride = 101, .firstReplyOnly = true}, 12000,
     {kReceiveError, kReceived}, Outcome::Replaced, false, 500},
};

// All exchanges run side by side, so the watchdog cases cost one watchdog.
TEST_F(FaultInjection, EachFaultEndsInItsMessageWithTheResultsReplacedOrUnchanged)
{
    std::vector<std::unique_ptr<Bench>> benches;
    for (const FaultCase& row : kFaultCases) {
        SCOPED_TRACE(row.fault);
        auto bench = std::make_unique<Bench>(
            prompts, EmulatorConfig{generateResultSet(row.records), row.faults, row.bytesPerSecond});
        ASSERT_TRUE(bench->open());
        ASSERT_EQ(bench->messages(), std::vector<std::string>{kConnected});
        benches.push_back(std::move(bench));
    }
    for (auto& bench : benches)
        bench->startTester();   // idle-line noise is on the line from here on

    for (auto& bench : benches)
        bench->upload();
    std::vector<QElapsedTimer> sinceEnd(benches.size());
    std::vector<int> endsSeen(benches.size(), 0);
    const auto advance = [&] {
        bool allEnded = true;
        for (std::size_t i = 0; i < benches.size(); ++i) {
            Bench& bench = *benches[i];
            const int ended = bench.uploadsEnded();
            if (ended >= int(kFaultCases[i].messages.size()))
                continue;
            allEnded = false;
            if (ended != endsSeen[i]) {
                endsSeen[i] = ended;
                sinceEnd[i].start();
            }
            // The user asks again once the last upload has ended and its message is dismissed.
            if (ended == bench.uploadsStarted && bench.buttonsAllEnabled()
                && sinceEnd[i].elapsed() >= kFaultCases[i].retryAfterMs)
                bench.upload();
        }
        return allEnded;
    };
    ASSERT_TRUE(waitFor(advance, kHangMs));
    // Bytes held back past the watchdog arrive now; they must change nothing.
    pumpEvents(600);

    for (std::size_t i = 0; i < benches.size(); ++i) {
        const FaultCase& row = kFaultCases[i];
        Bench& bench = *benches[i];
        SCOPED_TRACE(row.fault);
        std::vector<std::string> expected{kConnected};
        expected.insert(expected.end(), row.messages.begin(), row.messages.end());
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
    case Stage::ConnectionShown: return "while the connection message is shown";
    case Stage::Idle: return "before any request";
    case Stage::Sending: return "right after Upload Data";
    case Stage::Receiving: return "mid-reception";
    case Stage::SuccessShown: return "while the success message is shown";
    case Stage::Done: return "after completion";
    }
    return "?";
}

const char* nameOf(Way way)
{
    switch (way) {
    case Way::Cancel: return "Cancel";
    case Way::Escape: return "Escape";
    case Way::CloseBox: return "the close box";
    case Way::RefreshDev: return "Refresh Dev";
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

void runStopCase(ScriptedPrompts& prompts, const StopCase& row)
{
    // Mid-reception, the step comes inside a pause halfway through the reply.
    EmulatorConfig tester{generateResultSet(30), {}, 0};
    if (row.stage == Stage::Receiving) {
        tester.faults.pauseAt = replySize(15);
        tester.faults.pauseMs = 1000;
    }
    Bench bench(prompts, tester);
    // Two stages are inside a message: the step comes while its box is up.
    const QString inside = row.stage == Stage::ConnectionShown ? QString::fromStdString(kConnected)
                           : row.stage == Stage::SuccessShown  ? QString::fromStdString(kReceived)
                                                               : QString();
    bool acted = false;
    prompts.whileMessageIsShown = [&](QWidget* owner, const QString& text) {
        if (!acted && !inside.isEmpty() && owner == bench.dialog.get() && text == inside) {
            acted = true;
            act(*bench.dialog, row.way);
        }
    };
    ASSERT_TRUE(bench.open());
    bench.startTester();

    switch (row.stage) {
    case Stage::ConnectionShown:
        break;
    case Stage::Idle:
        act(*bench.dialog, row.way);
        break;
    case Stage::Sending:
        bench.upload();
        act(*bench.dialog, row.way);
        break;
    case Stage::Receiving:
        bench.upload();
        ASSERT_TRUE(waitFor([&] { return bench.dialog->barPosition() >= 20; }, kHangMs));
        ASSERT_LT(bench.dialog->barPosition(), 200);
        ASSERT_EQ(bench.messages().size(), 1u) << "the reply was whole before the stop";
        act(*bench.dialog, row.way);
        break;
    case Stage::SuccessShown:
        bench.upload();
        ASSERT_TRUE(waitFor([&] { return acted; }, kHangMs));
        break;
    case Stage::Done:
        bench.upload();
        ASSERT_TRUE(waitFor([&] { return bench.messages().size() == 2; }, kHangMs));
        act(*bench.dialog, row.way);
        break;
    }
    ASSERT_TRUE(waitFor([&] { return bench.messages().size() >= row.messages.size(); }, kHangMs));
    pumpEvents(kSettleMs);   // nothing more may come: no success after a stop
    EXPECT_EQ(bench.messages(), row.messages);
    bench.expectOutcome(row.outcome);

    if (row.effect == Effect::Closes) {
        EXPECT_FALSE(bench.dialog->isVisible());
        EXPECT_EQ(bench.dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(bench.dialog->link().hasWorker()) << "the port is still held";
        return;
    }
    EXPECT_TRUE(bench.dialog->isVisible());
    EXPECT_EQ(bench.finder->runs, row.effect == Effect::Reconnects ? 2 : 1);
    // The dialog is still usable: a further upload succeeds.
    ASSERT_TRUE(waitFor([&] { return bench.buttonsAllEnabled(); }, kHangMs));
    const std::size_t shown = bench.messages().size();
    bench.upload();
    ASSERT_TRUE(waitFor([&] { return bench.messages().size() > shown; }, kHangMs));
    EXPECT_EQ(bench.messages().back(), kReceived);
    bench.expectReplaced();
}

TEST_F(FaultInjection, StopOrCloseAtEveryStageEndsCleanly)
{
    for (const StopCase& row : kStopCases) {
        SCOPED_TRACE(std::string(nameOf(row.way)) + " " + nameOf(row.stage));
        runStopCase(prompts, row);
        prompts.whileMessageIsShown = nullptr;   // it refers to the finished case
    }
}

}  // namespace
