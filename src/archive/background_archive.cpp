#include "archive/background_archive.h"

#include "archive/archive_location.h"
#include "archive/archive_queue.h"
#include "files/file_system_path.h"
#include "files/result_file.h"

#include <QFileInfo>

#include <condition_variable>
#include <memory>
#include <mutex>

// Lives on the archive's thread; everything it touches is its own. Its answers
// go back through the owner's hand-over and are emitted on the owner's thread.
class ArchiveWorker : public ThreadHandOver {
public:
    ArchiveWorker(BackgroundArchive& owner, ArchiveChoice choice, QString queueFolder)
        : owner_(owner), choice_(std::move(choice)), queueFolder_(std::move(queueFolder))
    {}

    void archive(const zepa::QueuedUpload& upload)
    {
        ArchiveReport report;
        report.lot = QString::fromStdString(upload.identity.lot);
        const std::optional<zepa::WiringReference> reference =
            zepa::wiringReferenceOf(upload.reference, upload.identity.reference);
        const zepa::UploadContent content = zepa::contentOf(upload.set, reference);
        report.counts = content.counts;
        report.checked = reference.has_value();
        report.tests = int(content.tests.size());
        report.contentHash = content.contentHash;

        QString queueError;
        const std::optional<QString> entry = enqueueUpload(queueFolder_, upload, queueError);
        StoreOutcome stored;
        if (ResultsArchive* archive = openForWriting(stored.error))
            stored = archive->store(upload.identity, content);
        if (stored.error) {
            drop(stored.error);
            report.error = archiveErrorText(stored.error, choice_.location);
            report.failure = stored.error.failure;
            if (!entry)
                report.error += QStringLiteral("\nIt could not be kept in the local queue either: ") + queueError;
            report.waiting = int(queuedUploadsFor(queueFolder_, choice_.location).size());
            answer([owner = &owner_, report] { emit owner->uploadArchived(report); });
            return;
        }
        if (entry)
            removeQueuedUpload(*entry);
        report.stored = true;
        report.alreadyArchived = stored.alreadyArchived;
        report.id = stored.id;
        const DrainOutcome drained = drainArchiveQueue(*archive_, queueFolder_);
        report.waiting = drained.waiting;
        if (drained.error)
            drop(drained.error);
        answer([owner = &owner_, report] { emit owner->uploadArchived(report); });
    }

    void drain()
    {
        // Nothing waiting: the archive is not even opened (nor made).
        if (queuedUploadsFor(queueFolder_, choice_.location).isEmpty())
            return;
        ArchiveError error;
        if (!openForWriting(error)) {
            drop(error);
            const int waiting = int(queuedUploadsFor(queueFolder_, choice_.location).size());
            answer([owner = &owner_, waiting, text = archiveErrorText(error, choice_.location),
                    failure = error.failure] { emit owner->queueDrained(0, waiting, text, failure); });
            return;
        }
        const DrainOutcome drained = drainArchiveQueue(*archive_, queueFolder_);
        if (drained.error)
            drop(drained.error);
        const QString text = drained.error ? archiveErrorText(drained.error, choice_.location) : QString();
        answer([owner = &owner_, stored = drained.stored, waiting = drained.waiting, text,
                failure = drained.error.failure] { emit owner->queueDrained(stored, waiting, text, failure); });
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
            answer([owner = &owner_, text = archiveErrorText(openError, choice_.location)] {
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
        answer([owner = &owner_, imported, already, error] { emit owner->filesImported(imported, already, error); });
    }

    void page(int ticket, const UploadFilter& filter, int offset, int limit, bool withTotal)
    {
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
        answer([owner = &owner_, page = std::move(page)] { emit owner->pageReady(page); });
    }

    void readUpload(std::int64_t id)
    {
        ArchiveError error;
        ArchiveAnswer<ArchivedUpload> answer;
        if (ResultsArchive* archive = open(error, ArchiveAccess::Read))
            answer = archive->upload(id);
        else
            answer.error = error ? error : ArchiveError{ArchiveFailure::NotFound, {}};
        noteDamage(answer.error);
        const QString text = answer.error ? archiveErrorText(answer.error, choice_.location) : QString();
        this->answer(
            [owner = &owner_, upload = std::move(answer.value), text] { emit owner->uploadRead(upload, text); });
    }

    void readTests(int ticket, const TestSelection& selection)
    {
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
        this->answer([owner = &owner_, answer = std::move(answer)] { emit owner->testsRead(answer); });
    }

    void storeSerial(std::int64_t uploadId, int slot, const QString& serial)
    {
        SerialStored stored{uploadId, slot, serial, {}, {}};
        ArchiveError error;
        if (ResultsArchive* archive = openForWriting(error)) {
            error = archive->setSerials(uploadId, {{slot, serial}});
            if (!error && !serial.isEmpty()) {
                ArchiveAnswer<std::vector<SerialUse>> use = archive->serialUse(serial);
                error = use.error;
                stored.use = std::move(use.value);
            }
        }
        if (error) {
            stored.error = archiveErrorText(error, choice_.location);
            drop(error);
        }
        answer([owner = &owner_, stored = std::move(stored)] { emit owner->serialStored(stored); });
    }

    // The check at start: reading only, so a missing archive is not made (the
    // first write checks the new one). A server keeps its own data sound and
    // is not even asked.
    void check()
    {
        if (checked_ || damage_ || zepa::isServerConnection(choice_.location.toStdString()))
            return;
        ArchiveError error;
        if (ResultsArchive* archive = open(error, ArchiveAccess::Read))
            error = checkOnce(*archive);
        if (error)
            drop(error);
    }

private:
    void answer(std::function<void()> emitIt) { owner_.answers_.post(std::move(emitIt)); }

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
            [owner = &owner_, text = archiveErrorText(error, choice_.location)] { emit owner->archiveDamaged(text); });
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

    BackgroundArchive& owner_;
    ArchiveChoice choice_;
    QString queueFolder_;
    std::unique_ptr<ResultsArchive> archive_;
    bool checked_ = false;   // checked in this run and sound, or found damaged
    ArchiveError damage_;    // why it is damaged, once found so
};

BackgroundArchive::BackgroundArchive(const ArchiveChoice& choice, const QString& queueFolder, QObject* parent)
    : QObject(parent), choice_(choice)
{
    thread_.setObjectName(QStringLiteral("archive"));
    worker_ = new ArchiveWorker(*this, choice, queueFolder);
    worker_->moveToThread(&thread_);
    // The worker, and the connection it holds, end on the archive's thread.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

BackgroundArchive::~BackgroundArchive()
{
    thread_.quit();
    thread_.wait();
}

void BackgroundArchive::archive(zepa::QueuedUpload upload)
{
    upload.archive = choice_.location.toStdString();
    worker_->post([worker = worker_, upload = std::move(upload)] { worker->archive(upload); });
}

void BackgroundArchive::drainQueue()
{
    worker_->post([worker = worker_] { worker->drain(); });
}

void BackgroundArchive::importFiles(const QStringList& paths, const zepa::UploadIdentity& identity)
{
    worker_->post([worker = worker_, paths, identity] { worker->importFiles(paths, identity); });
}

void BackgroundArchive::requestPage(int ticket, const UploadFilter& filter, int offset, int limit, bool withTotal)
{
    worker_->post([=, worker = worker_] { worker->page(ticket, filter, offset, limit, withTotal); });
}

void BackgroundArchive::requestUpload(std::int64_t id)
{
    worker_->post([worker = worker_, id] { worker->readUpload(id); });
}

void BackgroundArchive::requestTests(int ticket, const TestSelection& selection)
{
    worker_->post([worker = worker_, ticket, selection] { worker->readTests(ticket, selection); });
}

void BackgroundArchive::setSerial(std::int64_t uploadId, int slot, const QString& serial)
{
    worker_->post([=, worker = worker_] { worker->storeSerial(uploadId, slot, serial); });
}

void BackgroundArchive::checkArchive()
{
    worker_->post([worker = worker_] { worker->check(); });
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
    worker_->post([signal] {
        std::lock_guard lock(signal->mutex);
        signal->done = true;
        signal->changed.notify_one();
    });
    std::unique_lock lock(signal->mutex);
    signal->changed.wait(lock, [&] { return signal->done; });
}
