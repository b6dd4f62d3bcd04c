#pragma once
// The archive for a window: every call returns at once and the work runs on a
// thread of its own (handed over under a mutex), which opens its own
// connection (a connection cannot move between threads) and keeps it. A
// question (ask) is a function run there on the archive; its answer goes back
// the same way to the one who asked, alone, on the asker's own thread. Work
// is done in the order it was asked for, stores before the reads asked after. An upload or a serial is written into the local queue on a second
// thread before the archive's thread is handed it, so what waits behind a busy
// archive is on the disk already; it leaves the queue once stored, and what
// waits there is stored at start and after each upload that goes in. Going
// away waits a bounded time (kArchiveCloseWaitMs) for the writes handed over,
// and leaves a thread that is stuck to end by itself. The file is checked once
// a run before the first write into it (checkArchive() asks for it early);
// once found damaged, nothing more is written into it until the next start,
// and uploads wait in the queue.

#include "archive/archive_queue_entry.h"
#include "archive_records/archive_settings.h"
#include "archive_records/results_archive_interface.h"
#include "threads/thread_hand_over.h"

#include <QObject>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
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
    ArchiveError error;    // why not
    int waiting = 0;       // uploads left in the local queue
    bool queued = false;   // not stored, but kept in the local queue until it is
    QString queueError;    // why it could not be kept there either
};

// A serial stored for one test, and where else it is used.
struct SerialStored {
    std::int64_t uploadId = 0;
    int slot = 0;
    QString serial;
    std::vector<SerialUse> use;          // every lot whose tests carry it, this one included
    ArchiveError error;                  // when it could not be stored
    bool waiting = false;                // not stored yet but kept in the local queue (`error` says why)
    std::optional<QString> queueError;   // why it could not be kept in the local queue either
};

// How long going away waits for the archive's threads (the program ends within 2 s).
inline constexpr int kArchiveCloseWaitMs = 1500;

// Whether an archive went away leaving one of its threads still at work (on a
// server that does not answer, a lock held elsewhere). The program then ends
// without taking the toolkit and the SQL driver down under that thread.
bool archiveThreadsLeftRunning();

// A question's answer: a value with the error that kept it from being read
// (ArchiveAnswer), or an error alone (ArchiveError), as ResultsArchive answers.
inline ArchiveError errorOfAnswer(const ArchiveError& answer)
{
    return answer;
}
template <typename T>
ArchiveError errorOfAnswer(const ArchiveAnswer<T>& answer)
{
    return answer.error;
}
inline void failAnswer(ArchiveError& answer, const ArchiveError& error)
{
    answer = error;
}
template <typename T>
void failAnswer(ArchiveAnswer<T>& answer, const ArchiveError& error)
{
    answer.error = error;
}

class ArchiveWorker;
struct ArchiveLink;

class BackgroundArchive : public QObject {
    Q_OBJECT
public:
    BackgroundArchive(const ArchiveChoice& choice, const QString& queueFolder, QObject* parent = nullptr);
    ~BackgroundArchive() override;

    const ArchiveChoice& choice() const { return choice_; }
    const QString& queueFolder() const { return queueFolder_; }

    // Asks the archive: runs `question` on the archive's thread, after the
    // work asked for before it, with the archive it holds (a missing archive
    // read is an empty one; for ArchiveAccess::Write it is made when missing,
    // checked once a run, and never used once found damaged), and hands what
    // it answers to `take` on `asker`'s thread: to nobody once `asker` or
    // this archive is gone. `question` answers an ArchiveAnswer<T> or an
    // ArchiveError; an archive that cannot be opened answers the open's error
    // in its place. Any thread may ask.
    template <typename Question, typename Take>
    void ask(QObject* asker, Question question, Take take, ArchiveAccess access = ArchiveAccess::Read);

    // Archives `upload` (its `archive` field is set here); what became of it
    // goes to `take` on `asker`'s thread, while `asker` is there.
    void archive(QObject* asker, zepa::QueuedUpload upload, std::function<void(const ArchiveReport&)> take);
    // Stores what waits in the queue for this archive.
    void drainQueue();
    // Gives test `slot` of upload `uploadId` the serial (an empty one: none);
    // serialStored says what became of it.
    void setSerial(std::int64_t uploadId, int slot, const QString& serial);

    // Checks the archive (a quick check: seconds on a large file), unless done
    // already; archiveDamaged says when it is damaged.
    void checkArchive();

    // Waits until the work asked for so far is done (tests).
    void waitForIdle();

    // ask's question as the archive's thread runs it: with the archive, or
    // with null and why it could not be opened. It answers the error its
    // answer carries, and what hands the answer to the asker.
    struct Asked {
        ArchiveError error;
        std::function<void()> deliver;
    };
    using ErasedQuestion = std::function<Asked(ResultsArchive* archive, const ArchiveError& openError)>;

signals:
    void queueDrained(int stored, int waiting, const QString& error, ArchiveFailure failure);
    // What became of a serial given (setSerial) or stored from the queue.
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
    void handOverQuestion(QObject* asker, ArchiveAccess access, ErasedQuestion question);

    ArchiveChoice choice_;
    QString queueFolder_;
    ThreadHandOver answers_;   // the worker's broadcasts, emitted on this object's thread
    std::shared_ptr<ArchiveLink> link_;
    // Both threads are the owner's until it goes; one still busy then ends by itself.
    QThread* queueThread_ = nullptr;   // writes queue entries, then hands the work on
    ThreadHandOver::Port queueWriter_;
    QThread* thread_ = nullptr;
};

template <typename Question, typename Take>
void BackgroundArchive::ask(QObject* asker, Question question, Take take, ArchiveAccess access)
{
    using Answer = std::decay_t<std::invoke_result_t<Question&, ResultsArchive&>>;
    handOverQuestion(asker, access,
                     [question = std::move(question),
                      take = std::move(take)](ResultsArchive* archive, const ArchiveError& openError) mutable -> Asked {
                         Answer answer{};
                         if (archive)
                             answer = question(*archive);
                         else
                             failAnswer(answer, openError);
                         ArchiveError error = errorOfAnswer(answer);
                         return {std::move(error), [take, answer = std::move(answer)]() mutable { take(answer); }};
                     });
}

Q_DECLARE_METATYPE(ArchiveFailure)
Q_DECLARE_METATYPE(ArchiveReport)
Q_DECLARE_METATYPE(SerialStored)
