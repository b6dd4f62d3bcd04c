#pragma once
// The archive for a window: every call returns at once and the work runs on a
// thread of its own (handed over under a mutex, answered the same way), which
// opens its own connection (a connection cannot move between threads) and
// keeps it. An upload or a serial is written into the local queue on a second
// thread before the archive's thread is handed it, so what waits behind a busy
// archive is on the disk already; it leaves the queue once stored, and what
// waits there is stored at start and after each upload that goes in. Going
// away waits a bounded time (kArchiveCloseWaitMs) for the writes handed over,
// and leaves a thread that is stuck to end by itself. The file is checked once
// a run before the first write into it (checkArchive() asks for it early);
// once found damaged, nothing more is written into it until the next start,
// and uploads wait in the queue.

#include "archive/archive_environment.h"
#include "archive/archive_queue_entry.h"
#include "archive/results_archive.h"
#include "archive/thread_hand_over.h"

#include <QObject>
#include <QThread>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// What became of one upload, for the status bar.
struct ArchiveReport {
    bool stored = false;   // in the archive now (new, or there before)
    bool alreadyArchived = false;
    std::int64_t id = 0;
    QString lot;
    zepa::VerdictCounts counts;
    bool checked = false;   // a reference gave PASS/FAIL verdicts
    int tests = 0;
    zepa::Sha256Digest contentHash{};
    QString error;   // why not, in plain words
    ArchiveFailure failure = ArchiveFailure::None;
    int waiting = 0;       // uploads left in the local queue
    bool queued = false;   // not stored, but kept in the local queue until it is
};

// One page of uploads for a view, answered to the request with the same `ticket`.
struct ArchivePage {
    int ticket = 0;
    int offset = 0;
    std::vector<UploadSummary> uploads;
    int total = -1;   // the filter's count, when asked for
    QString error;
};

// The tests a selection picked, answered to the request with the same `ticket`.
struct ArchiveTests {
    int ticket = 0;
    std::vector<StoredTest> tests;
    std::map<int, QString> waitingSerials;   // slot -> the serial waiting in the queue (one upload's tests)
    QString error;
};

// A serial stored for one test, and where else it is used.
struct SerialStored {
    std::int64_t uploadId = 0;
    int slot = 0;
    QString serial;
    std::vector<SerialUse> use;   // every lot whose tests carry it, this one included
    QString error;                // when it could not be stored
    bool waiting = false;         // not stored yet but kept in the local queue (`error` says why)
};

// How long going away waits for the archive's threads (the program ends within 2 s).
inline constexpr int kArchiveCloseWaitMs = 1500;

// Whether an archive went away leaving one of its threads still at work (on a
// server that does not answer, a lock held elsewhere). The program then ends
// without taking the toolkit and the SQL driver down under that thread.
bool archiveThreadsLeftRunning();

class ArchiveWorker;
struct ArchiveLink;

class BackgroundArchive : public QObject {
    Q_OBJECT
public:
    BackgroundArchive(const ArchiveChoice& choice, const QString& queueFolder, QObject* parent = nullptr);
    ~BackgroundArchive() override;

    const ArchiveChoice& choice() const { return choice_; }
    // Starts the archive's threads, unless started already; any work asked
    // for starts them too.
    void start();
    bool started() const { return started_; }

    // Archives `upload` (its `archive` field is set here).
    void archive(zepa::QueuedUpload upload);
    // Stores what waits in the queue for this archive.
    void drainQueue();
    // Imports result files under `identity` (its source is each file's path).
    void importFiles(const QStringList& paths, const zepa::UploadIdentity& identity);
    // Asks for `limit` uploads from `offset`, and their count when `withTotal`.
    void requestPage(int ticket, const UploadFilter& filter, int offset, int limit, bool withTotal);
    // Reads upload `id` back.
    void requestUpload(std::int64_t id);
    // A ticket no other request for tests carries, so each asker knows its answer.
    int newTicket() { return ++lastTicket_; }
    // Reads the tests `selection` picks, oldest first.
    void requestTests(int ticket, const TestSelection& selection);
    // Gives test `slot` of upload `uploadId` the serial (an empty one: none).
    void setSerial(std::int64_t uploadId, int slot, const QString& serial);

    // Checks the archive (a quick check: seconds on a large file), unless done
    // already; archiveDamaged says when it is damaged.
    void checkArchive();

    // Waits until the work asked for so far is done (tests).
    void waitForIdle();

signals:
    void uploadArchived(const ArchiveReport& report);
    void queueDrained(int stored, int waiting, const QString& error, ArchiveFailure failure);
    void filesImported(int imported, int already, const QString& error);
    void pageReady(const ArchivePage& page);
    void uploadRead(const ArchivedUpload& upload, const QString& error);
    void testsRead(const ArchiveTests& tests);
    void serialStored(const SerialStored& stored);
    // The archive was found damaged (by the check or by any use): why, in plain words.
    void archiveDamaged(const QString& error);
    // An upload that waited in the local queue is stored now.
    void queuedUploadStored(const zepa::Sha256Digest& contentHash);
    // `waiting` serials are left in the queue after a try to store them.
    void serialsWaiting(int waiting);

private:
    // Runs `work` on the archive's thread, after the work asked for before.
    void handOver(std::function<void(ArchiveWorker&)> work);

    ArchiveChoice choice_;
    QString queueFolder_;
    ThreadHandOver answers_;   // the worker's answers, emitted on this object's thread
    std::shared_ptr<ArchiveLink> link_;
    // Both threads are the owner's until it goes; one still busy then ends by itself.
    QThread* queueThread_ = nullptr;   // writes queue entries, then hands the work on
    ThreadHandOver* queueWriter_ = nullptr;
    QThread* thread_ = nullptr;
    ArchiveWorker* worker_ = nullptr;
    bool started_ = false;
    int lastTicket_ = 0;
};

Q_DECLARE_METATYPE(ArchiveFailure)
Q_DECLARE_METATYPE(ArchiveReport)
Q_DECLARE_METATYPE(ArchivePage)
Q_DECLARE_METATYPE(ArchivedUpload)
Q_DECLARE_METATYPE(ArchiveTests)
Q_DECLARE_METATYPE(SerialStored)
