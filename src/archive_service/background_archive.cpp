#include "archive_service/background_archive.h"

#include "archive/archive_location.h"
#include "archive_store/archive_queue.h"
#include "archive_store/results_archive.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSemaphore>

#include <atomic>
#include <map>
#include <mutex>

// What the owner shares with its two threads, which may outlive it (a thread
// still stuck when the owner goes ends by itself): answers reach the owner and
// the askers only while the owner is there (each through a hand-over that
// drops them once its receiver is gone), and work reaches the worker only
// while it is there.
struct ArchiveLink {
    ThreadHandOver::Port answers;            // to the owner's thread
    ThreadHandOver::Port worker;             // to the archive's thread
    ArchiveWorker* workerObject = nullptr;   // set before the thread starts, only for the work posted to it
    std::atomic<bool> closing{false};        // the owner is going: nothing is read or answered any more
    std::mutex mutex;
    // Queue entries handed to the archive's thread and not yet taken up there,
    // by file name: a drain leaves them to their own hand-over.
    std::map<QString, int> handedOver;

    void answer(std::function<void()> emitIt) { answers.post(std::move(emitIt)); }
    void toWorker(std::function<void(ArchiveWorker&)> work)
    {
        worker.post([worker = workerObject, work = std::move(work)] { work(*worker); });
    }
    void hold(const QString& entryName)
    {
        std::lock_guard lock(mutex);
        ++handedOver[entryName];
    }
    void release(const QString& entryName)
    {
        std::lock_guard lock(mutex);
        if (const auto it = handedOver.find(entryName); it != handedOver.end() && --it->second == 0)
            handedOver.erase(it);
    }
    bool isHeld(const QString& entryName)
    {
        std::lock_guard lock(mutex);
        return handedOver.count(entryName) > 0;
    }
};

namespace {

// A missing archive, read: it holds nothing, and reading it makes nothing.
class NothingArchived final : public ResultsArchive {
public:
    explicit NothingArchived(QString location) : location_(std::move(location)) {}
    QString location() const override { return location_; }
    StoreOutcome store(const zepa::UploadIdentity&, const zepa::UploadContent&) override
    {
        return {{ArchiveFailure::Failed, {}}};
    }
    ArchiveAnswer<std::vector<UploadSummary>> uploads(const UploadFilter&, int, int) override { return {}; }
    ArchiveAnswer<int> uploadCount(const UploadFilter&) override { return {}; }
    ArchiveAnswer<ArchivedUpload> upload(std::int64_t) override { return {{ArchiveFailure::NotFound, {}}}; }
    ArchiveError setSerials(std::int64_t, const std::vector<SlotSerial>&) override
    {
        return {ArchiveFailure::NotFound, {}};
    }
    ArchiveAnswer<std::vector<StoredTest>> tests(const TestSelection&) override { return {}; }
    ArchiveAnswer<std::vector<SerialUse>> serialUse(const QString&) override { return {}; }
    ArchiveError addPart(const zepa::Part&) override { return {ArchiveFailure::Failed, {}}; }
    ArchiveAnswer<std::vector<zepa::Part>> parts(const std::optional<std::string>&) override { return {}; }
    ArchiveAnswer<zepa::Part> part(const zepa::PartKey& key) override
    {
        return {{ArchiveFailure::PartNotFound, QString::fromStdString(zepa::partKeyText(key))}, {}};
    }
    ArchiveError approvePart(const zepa::PartKey& key, const std::string&, std::int64_t) override
    {
        return {ArchiveFailure::PartNotFound, QString::fromStdString(zepa::partKeyText(key))};
    }

private:
    QString location_;
};

}   // namespace

// Lives on the archive's thread; everything it touches is its own. Its answers
// go back through the owner's hand-over and are emitted on the owner's thread.
class ArchiveWorker : public ThreadHandOver {
public:
    ArchiveWorker(BackgroundArchive& owner, std::shared_ptr<ArchiveLink> link, ArchiveChoice choice,
                  QString queueFolder)
        : owner_(&owner), link_(std::move(link)), choice_(std::move(choice)), queueFolder_(std::move(queueFolder))
    {
        link_->worker = port();
        link_->workerObject = this;
    }

    // Runs `question` with the archive opened for `access`; a failure is noted
    // as any use's is.
    BackgroundArchive::Asked ask(ArchiveAccess access, const BackgroundArchive::ErasedQuestion& question)
    {
        ArchiveError error;
        ResultsArchive* archive = access == ArchiveAccess::Write ? openForWriting(error) : open(error, access);
        NothingArchived nothing(choice_.location);
        if (!archive && !error) {
            if (access == ArchiveAccess::Write)
                error = {ArchiveFailure::Failed, {}};
            else
                archive = &nothing;
        }
        BackgroundArchive::Asked asked = question(archive, error);
        if (asked.error)
            drop(asked.error);
        return asked;
    }

    // `entry` is the upload's queue entry, written before it was handed over
    // (no path: it could not be, its error says why).
    void archive(const zepa::QueuedUpload& upload, const QueueFirstEntry& entry, const ThreadHandOver::Port& reply,
                 const std::function<void(const ArchiveReport&)>& take)
    {
        if (entry.path)
            link_->release(QFileInfo(*entry.path).fileName());
        ArchiveReport report;
        report.lot = QString::fromStdString(upload.identity.lot);
        const std::optional<zepa::WiringReference> reference = zepa::wiringReferenceOf(upload.identity.reference);
        const zepa::UploadContent content = zepa::contentOf(upload.set, reference);
        report.counts = content.counts;
        report.checked = reference.has_value();
        report.tests = int(content.tests.size());
        report.contentHash = content.contentHash;

        // Going away: what waits stays in the queue for the next start.
        const bool drain = !link_->closing;
        QueueFirstOutcome outcome;
        if (ResultsArchive* archive = openForWriting(outcome.stored.error))
            outcome = storeQueueFirst(*archive, upload.identity, content, entry, queueFolder_, drain,
                                      [link = link_.get()](const QString& name) { return link->isHeld(name); });
        const StoreOutcome& stored = outcome.stored;
        if (stored.error) {
            drop(stored.error);
            report.error = stored.error;
            report.queued = entry.path.has_value();
            report.queueError = entry.error;
            report.waiting = int(queuedUploadsFor(queueFolder_, choice_.location).size());
            answerTo(reply, take, report);
            return;
        }
        report.stored = true;
        report.alreadyArchived = stored.alreadyArchived;
        report.id = stored.id;
        if (drain) {
            tellStored(outcome.drained);
            report.waiting = outcome.drained.waiting;
            if (outcome.drained.error)
                drop(outcome.drained.error);
            drainSerials();
        }
        answerTo(reply, take, report);
    }

    void drain()
    {
        if (link_->closing)
            return;
        // Nothing waiting: the archive is not even opened (nor made).
        const bool uploads = !queuedUploadsFor(queueFolder_, choice_.location).isEmpty();
        if (!uploads && queuedSerialsFor(queueFolder_, choice_.location).empty())
            return;
        ArchiveError error;
        if (!openForWriting(error)) {
            drop(error);
            const int waiting = int(queuedUploadsFor(queueFolder_, choice_.location).size());
            answer([owner = owner_, waiting, text = archiveErrorText(error, choice_.location),
                    failure = error.failure] { emit owner->queueDrained(0, waiting, text, failure); });
            answerSerialsWaiting(int(queuedSerialsFor(queueFolder_, choice_.location).size()));
            return;
        }
        if (uploads) {
            const DrainOutcome drained = drainUploads(*archive_);
            if (drained.error)
                drop(drained.error);
            const QString text = drained.error ? archiveErrorText(drained.error, choice_.location) : QString();
            answer([owner = owner_, stored = drained.stored, waiting = drained.waiting, text,
                    failure = drained.error.failure] { emit owner->queueDrained(stored, waiting, text, failure); });
        }
        drainSerials();
    }

    // `entry` is the serial's queue entry, written before it was handed over;
    // it is stored with every serial typed before it, in their order.
    void storeSerial(const zepa::QueuedSerial& serial, const std::optional<QString>& entry, const QString& queueError)
    {
        if (entry) {
            drainSerials(*entry);
            return;
        }
        // Not kept in the queue: stored at once after what waits there, or lost with a message.
        drainSerials();
        SerialStored stored{serial.uploadId, serial.slot, archiveNameText(serial.serial), {}, {}};
        ArchiveError error;
        if (ResultsArchive* archive = openForWriting(error))
            error = storeOne(*archive, serial, stored);
        if (error) {
            stored.error = error;
            stored.queueError = queueError;
            drop(error);
        }
        answer([owner = owner_, stored = std::move(stored)] { emit owner->serialStored(stored); });
    }

    // The check at start: reading only, so a missing archive is not made (the
    // first write checks the new one). A server keeps its own data sound and
    // is not even asked.
    void check()
    {
        if (link_->closing || checked_ || damage_ || zepa::isServerConnection(choice_.location.toStdString()))
            return;
        ArchiveError error;
        if (ResultsArchive* archive = open(error, ArchiveAccess::Read))
            error = checkOnce(*archive);
        if (error)
            drop(error);
    }

private:
    void answer(std::function<void()> emitIt) { link_->answer(std::move(emitIt)); }
    // The report of one upload, to the one who handed it over.
    void answerTo(const ThreadHandOver::Port& reply, const std::function<void(const ArchiveReport&)>& take,
                  const ArchiveReport& report)
    {
        reply.post([link = link_, take, report] {
            if (!link->closing)
                take(report);
        });
    }
    void tellStored(const DrainOutcome& drained)
    {
        for (const zepa::Sha256Digest& content : drained.storedContent)
            answer([owner = owner_, content] { emit owner->queuedUploadStored(content); });
    }
    void answerSerialsWaiting(int waiting)
    {
        if (waiting > 0)
            answer([owner = owner_, waiting] { emit owner->serialsWaiting(waiting); });
    }

    // The queued uploads, but those handed over and not yet taken up here.
    DrainOutcome drainUploads(ResultsArchive& archive)
    {
        DrainOutcome drained = drainArchiveQueue(
            archive, queueFolder_, [link = link_.get()](const QString& name) { return link->isHeld(name); });
        tellStored(drained);
        return drained;
    }

    // Stores `serial` and reads where else it is used.
    ArchiveError storeOne(ResultsArchive& archive, const zepa::QueuedSerial& serial, SerialStored& stored)
    {
        ArchiveError error = archive.setSerials(serial.uploadId, {{serial.slot, stored.serial}});
        if (!error && !stored.serial.isEmpty()) {
            ArchiveAnswer<std::vector<SerialUse>> use = archive.serialUse(stored.serial);
            error = use.error;
            stored.use = std::move(use.value);
        }
        return error;
    }

    // Stores the queued serials, oldest first, until the archive fails; each
    // stored one is answered, and of those left waiting the one of `typed`.
    void drainSerials(const QString& typed = {})
    {
        const std::vector<QueuedSerialEntry> entries = queuedSerialsFor(queueFolder_, choice_.location);
        if (entries.empty())
            return;
        ArchiveError error;
        ResultsArchive* archive = openForWriting(error);
        if (!archive && !error)
            error = {ArchiveFailure::Failed, {}};
        int waiting = 0;
        for (const QueuedSerialEntry& entry : entries) {
            SerialStored stored{entry.serial.uploadId, entry.serial.slot, archiveNameText(entry.serial.serial), {}, {}};
            if (!error) {
                error = storeOne(*archive, entry.serial, stored);
                // Stored, or refused for good (no such upload or test, a name the
                // archive does not keep): out of the queue, or it would hold up every later one.
                if (!error || error.failure == ArchiveFailure::NotFound
                    || error.failure == ArchiveFailure::RefusedName) {
                    removeQueuedUpload(entry.path);
                    stored.error = error;
                    error = {};
                    answer([owner = owner_, stored = std::move(stored)] { emit owner->serialStored(stored); });
                    continue;
                }
                drop(error);
            }
            ++waiting;
            if (entry.path == typed) {
                stored.error = error;
                stored.waiting = true;
                answer([owner = owner_, stored = std::move(stored)] { emit owner->serialStored(stored); });
            }
        }
        answerSerialsWaiting(waiting);
    }

    // The archive for a write: checked once a run before the first, and never
    // once found damaged (the upload then waits in the queue).
    ResultsArchive* openForWriting(ArchiveError& error)
    {
        if (damage_) {
            error = damage_;
            return nullptr;
        }
        ResultsArchive* archive = open(error);
        if (archive && !checked_ && (error = checkOnce(*archive)))
            return nullptr;
        return archive;
    }

    ArchiveError checkOnce(ResultsArchive& archive)
    {
        const ArchiveError found = archive.checkIntegrity(ArchiveCheck::Quick);
        // A check that could not run (busy, ...) runs again before the next write.
        checked_ = !found || found.failure == ArchiveFailure::Damaged;
        return found;
    }

    // Said once, at once: from now on nothing is written into it.
    void noteDamage(const ArchiveError& error)
    {
        if (error.failure != ArchiveFailure::Damaged || damage_)
            return;
        damage_ = error;
        answer(
            [owner = owner_, text = archiveErrorText(error, choice_.location)] { emit owner->archiveDamaged(text); });
    }

    // The archive, opened on first use; reading a missing archive opens nothing.
    ResultsArchive* open(ArchiveError& error, ArchiveAccess access = ArchiveAccess::Write)
    {
        if (archive_)
            return archive_.get();
        OpenedArchive opened = openResultsArchive(choice_.location, access, choice_.isDefault);
        error = opened.error;
        archive_ = std::move(opened.archive);
        return archive_.get();
    }
    // After a failure the next use opens the file again: it may have been mended or replaced.
    void drop(const ArchiveError& error)
    {
        noteDamage(error);
        if (error.failure != ArchiveFailure::NotFound)
            archive_.reset();
    }

    BackgroundArchive* owner_;   // only for the answers, which run on its thread while it is there
    std::shared_ptr<ArchiveLink> link_;
    ArchiveChoice choice_;
    QString queueFolder_;
    std::unique_ptr<ResultsArchive> archive_;
    bool checked_ = false;   // checked in this run and sound, or found damaged
    ArchiveError damage_;    // why it is damaged, once found so
};

BackgroundArchive::BackgroundArchive(const ArchiveChoice& choice, const QString& queueFolder, QObject* parent)
    : QObject(parent), choice_(choice), queueFolder_(queueFolder), link_(std::make_shared<ArchiveLink>())
{
    link_->answers = answers_.port();
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("archive"));
    auto* worker = new ArchiveWorker(*this, link_, choice, queueFolder);
    worker->moveToThread(thread_);
    queueThread_ = new QThread;
    queueThread_->setObjectName(QStringLiteral("archive queue"));
    auto* queueWriter = new ThreadHandOver;
    queueWriter_ = queueWriter->port();
    queueWriter->moveToThread(queueThread_);
    // The worker, and the connection it holds, end on the archive's thread; a
    // thread left to end by itself goes once it has.
    for (auto [thread, object] : {std::pair<QThread*, QObject*>{thread_, worker}, {queueThread_, queueWriter}}) {
        connect(thread, &QThread::finished, object, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }
}

namespace {

std::atomic<bool> threadsLeftRunning{false};

}   // namespace

bool archiveThreadsLeftRunning()
{
    return threadsLeftRunning;
}

BackgroundArchive::~BackgroundArchive()
{
    // No answer comes here or to an asker any more, and nothing more is read.
    link_->closing = true;
    // Each thread ends behind the work handed to it: the queue's first, so that
    // all it hands on is there before the archive's thread is told to end.
    const QDeadlineTimer deadline(kArchiveCloseWaitMs);
    queueWriter_.post([] { QThread::currentThread()->quit(); });
    const bool queueEnded = queueThread_->wait(deadline);
    link_->toWorker([](ArchiveWorker&) { QThread::currentThread()->quit(); });
    const bool archiveEnded = thread_->wait(deadline);
    // A thread still stuck (a server that does not answer, a held lock) ends by
    // itself: what it was handed is in the queue for the next start.
    if (queueEnded)
        delete queueThread_;
    if (archiveEnded)
        delete thread_;
    if (!queueEnded || !archiveEnded)
        threadsLeftRunning = true;
}

void BackgroundArchive::handOver(std::function<void(ArchiveWorker&)> work)
{
    queueWriter_.post([link = link_, work = std::move(work)]() mutable { link->toWorker(std::move(work)); });
}

void BackgroundArchive::handOverQuestion(QObject* asker, ArchiveAccess access, ErasedQuestion question)
{
    handOver(
        [link = link_, reply = oneAnswerTo(*asker), access, question = std::move(question)](ArchiveWorker& worker) {
            if (link->closing)
                return;
            reply.post([link, deliver = worker.ask(access, question).deliver] {
                if (!link->closing)
                    deliver();
            });
        });
}

void BackgroundArchive::archive(QObject* asker, zepa::QueuedUpload upload,
                                std::function<void(const ArchiveReport&)> take)
{
    upload.archive = choice_.location.toStdString();
    // Written into the queue before the archive's thread has it.
    queueWriter_.post([link = link_, folder = queueFolder_, upload = std::move(upload), reply = oneAnswerTo(*asker),
                       take = std::move(take)] {
        const QString name = QString::fromStdString(zepa::queueEntryName(upload));
        link->hold(name);
        QueueFirstEntry entry = queueFirst(folder, upload);
        if (!entry.path)
            link->release(name);
        link->toWorker([upload, entry = std::move(entry), reply, take](ArchiveWorker& worker) {
            worker.archive(upload, entry, reply, take);
        });
    });
}

void BackgroundArchive::drainQueue()
{
    handOver([](ArchiveWorker& worker) { worker.drain(); });
}

void BackgroundArchive::setSerial(std::int64_t uploadId, int slot, const QString& serial)
{
    const zepa::QueuedSerial queued{choice_.location.toStdString(), uploadId, slot, archiveNameBytes(serial)};
    // Written into the queue before the archive's thread has it.
    queueWriter_.post([link = link_, folder = queueFolder_, queued] {
        QString queueError;
        std::optional<QString> entry = enqueueSerial(folder, queued, queueError);
        link->toWorker([queued, entry = std::move(entry), queueError](ArchiveWorker& worker) {
            worker.storeSerial(queued, entry, queueError);
        });
    });
}

void BackgroundArchive::checkArchive()
{
    handOver([](ArchiveWorker& worker) { worker.check(); });
}

void BackgroundArchive::waitForIdle()
{
    // Shared with the work item rather than left on this stack, so that nothing
    // the archive's thread touches goes before it is done with it. The flag
    // orders the work before the return where the thread sanitizer sees it;
    // the semaphore only wakes this thread.
    struct Signal {
        std::atomic<bool> done{false};
        QSemaphore woken;
    };
    auto signal = std::make_shared<Signal>();
    handOver([signal](ArchiveWorker&) {
        signal->done.store(true, std::memory_order_release);
        signal->woken.release();
    });
    signal->woken.acquire();
    while (!signal->done.load(std::memory_order_acquire))
        QThread::yieldCurrentThread();
}
