#include "archive/background_archive.h"

#include "archive/archive_location.h"
#include "archive/archive_queue.h"
#include "files/file_system_path.h"
#include "files/result_file.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <mutex>

// What the owner shares with its two threads, which may outlive it (a thread
// still stuck when the owner goes ends by itself): answers reach the owner
// only while it is there, and work reaches the worker only while it is there.
struct ArchiveLink {
    std::mutex mutex;
    ThreadHandOver* answers = nullptr;   // the owner's; null once it is going
    ArchiveWorker* worker = nullptr;     // null once it is gone
    std::atomic<bool> closing{false};    // the owner is going: nothing is read any more
    // Queue entries handed to the archive's thread and not yet taken up there,
    // by file name: a drain leaves them to their own hand-over.
    std::map<QString, int> handedOver;

    void answer(std::function<void()> emitIt)
    {
        std::lock_guard lock(mutex);
        if (answers)
            answers->post(std::move(emitIt));
    }
    void toWorker(std::function<void(ArchiveWorker&)> work);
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

// Lives on the archive's thread; everything it touches is its own. Its answers
// go back through the owner's hand-over and are emitted on the owner's thread.
class ArchiveWorker : public ThreadHandOver {
public:
    ArchiveWorker(BackgroundArchive& owner, std::shared_ptr<ArchiveLink> link, ArchiveChoice choice,
                  QString queueFolder)
        : owner_(&owner), link_(std::move(link)), choice_(std::move(choice)), queueFolder_(std::move(queueFolder))
    {
        link_->worker = this;
    }
    ~ArchiveWorker() override
    {
        std::lock_guard lock(link_->mutex);
        link_->worker = nullptr;
    }

    // `entry` is the upload's queue entry, written before it was handed over
    // (nullopt: it could not be, `queueError` says why).
    void archive(const zepa::QueuedUpload& upload, const std::optional<QString>& entry, const QString& queueError)
    {
        if (entry)
            link_->release(QFileInfo(*entry).fileName());
        ArchiveReport report;
        report.lot = QString::fromStdString(upload.identity.lot);
        const std::optional<zepa::WiringReference> reference = zepa::wiringReferenceOf(upload.identity.reference);
        const zepa::UploadContent content = zepa::contentOf(upload.set, reference);
        report.counts = content.counts;
        report.checked = reference.has_value();
        report.tests = int(content.tests.size());
        report.contentHash = content.contentHash;

        StoreOutcome stored;
        if (ResultsArchive* archive = openForWriting(stored.error))
            stored = archive->store(upload.identity, content);
        if (stored.error) {
            drop(stored.error);
            report.error = archiveErrorText(stored.error, choice_.location);
            report.failure = stored.error.failure;
            report.queued = entry.has_value();
            if (!entry)
                report.error += QStringLiteral("\nIt could not be kept in the local queue either: ") + queueError;
            report.waiting = int(queuedUploadsFor(queueFolder_, choice_.location).size());
            answer([owner = owner_, report] { emit owner->uploadArchived(report); });
            return;
        }
        if (entry)
            removeQueuedUpload(*entry);
        report.stored = true;
        report.alreadyArchived = stored.alreadyArchived;
        report.id = stored.id;
        // Going away: what waits stays in the queue for the next start.
        if (!link_->closing) {
            const DrainOutcome drained = drainUploads(*archive_);
            report.waiting = drained.waiting;
            if (drained.error)
                drop(drained.error);
            drainSerials();
        }
        answer([owner = owner_, report] { emit owner->uploadArchived(report); });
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

    void importFiles(const QStringList& paths, zepa::UploadIdentity identity)
    {
        int imported = 0;
        int already = 0;
        QString error;
        ArchiveError openError;
        ResultsArchive* archive = openForWriting(openError);
        if (!archive) {
            drop(openError);
            answer([owner = owner_, text = archiveErrorText(openError, choice_.location)] {
                emit owner->filesImported(0, 0, text);
            });
            return;
        }
        for (const QString& path : paths) {
            zepa::ResultSet set{};
            if (zepa::readResultFile(toFileSystemPath(QFileInfo(path).absoluteFilePath()), set)
                != zepa::ReadOutcome::Opened) {
                error = QStringLiteral("%1 is not a result file that can be read.").arg(QFileInfo(path).fileName());
                continue;
            }
            identity.source = QFileInfo(path).absoluteFilePath().toStdString();
            const StoreOutcome stored = archive->store(identity, zepa::contentOf(set, std::nullopt));
            if (stored.error) {
                error = archiveErrorText(stored.error, choice_.location);
                drop(stored.error);
                break;
            }
            ++(stored.alreadyArchived ? already : imported);
        }
        answer([owner = owner_, imported, already, error] { emit owner->filesImported(imported, already, error); });
    }

    void page(int ticket, const UploadFilter& filter, int offset, int limit, bool withTotal)
    {
        if (link_->closing)
            return;
        ArchivePage page;
        page.ticket = ticket;
        page.offset = offset;
        ArchiveError error;
        ResultsArchive* archive = open(error, ArchiveAccess::Read);
        if (archive) {
            ArchiveAnswer<std::vector<UploadSummary>> answer = archive->uploads(filter, offset, limit);
            error = answer.error;
            page.uploads = std::move(answer.value);
            if (!error && withTotal) {
                const ArchiveAnswer<int> count = archive->uploadCount(filter);
                error = count.error;
                page.total = count.value;
            }
        } else if (!error && withTotal) {
            page.total = 0;   // nothing archived yet
        }
        if (error) {
            page.error = archiveErrorText(error, choice_.location);
            drop(error);
        }
        answer([owner = owner_, page = std::move(page)] { emit owner->pageReady(page); });
    }

    void readUpload(std::int64_t id)
    {
        if (link_->closing)
            return;
        ArchiveError error;
        ArchiveAnswer<ArchivedUpload> answer;
        if (ResultsArchive* archive = open(error, ArchiveAccess::Read))
            answer = archive->upload(id);
        else
            answer.error = error ? error : ArchiveError{ArchiveFailure::NotFound, {}};
        noteDamage(answer.error);
        const QString text = answer.error ? archiveErrorText(answer.error, choice_.location) : QString();
        this->answer(
            [owner = owner_, upload = std::move(answer.value), text] { emit owner->uploadRead(upload, text); });
    }

    void readTests(int ticket, const TestSelection& selection)
    {
        if (link_->closing)
            return;
        ArchiveTests answer;
        answer.ticket = ticket;
        ArchiveError error;
        if (ResultsArchive* archive = open(error, ArchiveAccess::Read)) {
            ArchiveAnswer<std::vector<StoredTest>> tests = archive->tests(selection);
            error = tests.error;
            answer.tests = std::move(tests.value);
        }
        if (error) {
            answer.error = archiveErrorText(error, choice_.location);
            drop(error);
        }
        // What was typed and waits in the queue is what the tests will carry.
        if (selection.uploadId)
            for (const QueuedSerialEntry& entry : queuedSerialsFor(queueFolder_, choice_.location))
                if (entry.serial.uploadId == *selection.uploadId)
                    answer.waitingSerials[entry.serial.slot] = archiveNameText(entry.serial.serial);
        this->answer([owner = owner_, answer = std::move(answer)] { emit owner->testsRead(answer); });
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
            stored.error = archiveErrorText(error, choice_.location)
                           + QStringLiteral("\nIt could not be kept in the local queue either: ") + queueError;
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
        for (const zepa::Sha256Digest& content : drained.storedContent)
            answer([owner = owner_, content] { emit owner->queuedUploadStored(content); });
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
                    if (error)
                        stored.error = archiveErrorText(error, choice_.location);
                    error = {};
                    answer([owner = owner_, stored = std::move(stored)] { emit owner->serialStored(stored); });
                    continue;
                }
                drop(error);
            }
            ++waiting;
            if (entry.path == typed) {
                stored.error = archiveErrorText(error, choice_.location);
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

void ArchiveLink::toWorker(std::function<void(ArchiveWorker&)> work)
{
    std::lock_guard lock(mutex);
    if (worker)
        worker->post([worker = worker, work = std::move(work)] { work(*worker); });
}

BackgroundArchive::BackgroundArchive(const ArchiveChoice& choice, const QString& queueFolder, QObject* parent)
    : QObject(parent), choice_(choice), queueFolder_(queueFolder), link_(std::make_shared<ArchiveLink>())
{
    link_->answers = &answers_;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("archive"));
    worker_ = new ArchiveWorker(*this, link_, choice, queueFolder);
    worker_->moveToThread(thread_);
    queueThread_ = new QThread;
    queueThread_->setObjectName(QStringLiteral("archive queue"));
    queueWriter_ = new ThreadHandOver;
    queueWriter_->moveToThread(queueThread_);
    // The worker, and the connection it holds, end on the archive's thread; a
    // thread left to end by itself goes once it has.
    for (auto [thread, object] : {std::pair<QThread*, QObject*>{thread_, worker_}, {queueThread_, queueWriter_}}) {
        connect(thread, &QThread::finished, object, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
}

void BackgroundArchive::start()
{
    // The threads start with the first work: nothing of the archive runs while
    // the window is still coming up.
    if (started_)
        return;
    started_ = true;
    thread_->start();
    queueThread_->start();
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
    // No answer comes here any more, and nothing more is read.
    {
        std::lock_guard lock(link_->mutex);
        link_->answers = nullptr;
    }
    link_->closing = true;
    if (!started_) {
        // Never asked anything: no thread ran, nothing was handed over.
        delete worker_;
        delete queueWriter_;
        delete thread_;
        delete queueThread_;
        return;
    }
    // Each thread ends behind the work handed to it: the queue's first, so that
    // all it hands on is there before the archive's thread is told to end.
    const QDeadlineTimer deadline(kArchiveCloseWaitMs);
    queueWriter_->post([] { QThread::currentThread()->quit(); });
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
    start();
    queueWriter_->post([link = link_, work = std::move(work)]() mutable { link->toWorker(std::move(work)); });
}

void BackgroundArchive::archive(zepa::QueuedUpload upload)
{
    upload.archive = choice_.location.toStdString();
    start();
    // Written into the queue before the archive's thread has it.
    queueWriter_->post([link = link_, folder = queueFolder_, upload = std::move(upload)] {
        const QString name = QString::fromStdString(zepa::queueEntryName(upload));
        link->hold(name);
        QString queueError;
        std::optional<QString> entry = enqueueUpload(folder, upload, queueError);
        if (!entry)
            link->release(name);
        link->toWorker([upload, entry = std::move(entry), queueError](ArchiveWorker& worker) {
            worker.archive(upload, entry, queueError);
        });
    });
}

void BackgroundArchive::drainQueue()
{
    handOver([](ArchiveWorker& worker) { worker.drain(); });
}

void BackgroundArchive::importFiles(const QStringList& paths, const zepa::UploadIdentity& identity)
{
    handOver([paths, identity](ArchiveWorker& worker) { worker.importFiles(paths, identity); });
}

void BackgroundArchive::requestPage(int ticket, const UploadFilter& filter, int offset, int limit, bool withTotal)
{
    handOver([=](ArchiveWorker& worker) { worker.page(ticket, filter, offset, limit, withTotal); });
}

void BackgroundArchive::requestUpload(std::int64_t id)
{
    handOver([id](ArchiveWorker& worker) { worker.readUpload(id); });
}

void BackgroundArchive::requestTests(int ticket, const TestSelection& selection)
{
    handOver([ticket, selection](ArchiveWorker& worker) { worker.readTests(ticket, selection); });
}

void BackgroundArchive::setSerial(std::int64_t uploadId, int slot, const QString& serial)
{
    const zepa::QueuedSerial queued{choice_.location.toStdString(), uploadId, slot, archiveNameBytes(serial)};
    start();
    // Written into the queue before the archive's thread has it.
    queueWriter_->post([link = link_, folder = queueFolder_, queued] {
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
    // the archive's thread touches goes before it is done with it.
    struct Signal {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    auto signal = std::make_shared<Signal>();
    handOver([signal](ArchiveWorker&) {
        std::lock_guard lock(signal->mutex);
        signal->done = true;
        signal->changed.notify_one();
    });
    std::unique_lock lock(signal->mutex);
    signal->changed.wait(lock, [&] { return signal->done; });
}
