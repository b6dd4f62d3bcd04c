#include "archive/background_archive.h"

#include "archive/archive_queue.h"
#include "files/result_file.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QSemaphore>

#include <memory>

// Lives on the archive's thread; everything it touches is its own.
class ArchiveWorker : public QObject {
public:
    ArchiveWorker(BackgroundArchive& owner, ArchiveChoice choice, QString queueFolder)
        : owner_(owner), choice_(std::move(choice)), queueFolder_(std::move(queueFolder))
    {
    }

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
        if (ResultsArchive* archive = open(stored.error))
            stored = archive->store(upload.identity, content);
        if (stored.error) {
            drop(stored.error);
            report.error = archiveErrorText(stored.error, choice_.location);
            report.failure = stored.error.failure;
            if (!entry)
                report.error += QStringLiteral("\nIt could not be kept in the local queue either: ") + queueError;
            report.waiting = int(queuedUploadsFor(queueFolder_, choice_.location).size());
            emit owner_.uploadArchived(report);
            return;
        }
        if (entry)
            removeQueuedUpload(*entry);
        report.stored = true;
        report.alreadyArchived = stored.alreadyArchived;
        report.id = stored.id;
        const DrainOutcome drained = drainArchiveQueue(*archive_, queueFolder_);
        report.waiting = drained.waiting;
        emit owner_.uploadArchived(report);
    }

    void drain()
    {
        // Nothing waiting: the archive is not even opened (nor made).
        if (queuedUploadsFor(queueFolder_, choice_.location).isEmpty())
            return;
        ArchiveError error;
        if (!open(error)) {
            const int waiting = int(queuedUploadsFor(queueFolder_, choice_.location).size());
            emit owner_.queueDrained(0, waiting, archiveErrorText(error, choice_.location), error.failure);
            return;
        }
        const DrainOutcome drained = drainArchiveQueue(*archive_, queueFolder_);
        if (drained.error)
            drop(drained.error);
        emit owner_.queueDrained(drained.stored, drained.waiting,
                                 drained.error ? archiveErrorText(drained.error, choice_.location) : QString(),
                                 drained.error.failure);
    }

    void importFiles(const QStringList& paths, zepa::UploadIdentity identity)
    {
        int imported = 0;
        int already = 0;
        QString error;
        ArchiveError openError;
        ResultsArchive* archive = open(openError);
        if (!archive) {
            emit owner_.filesImported(0, 0, archiveErrorText(openError, choice_.location));
            return;
        }
        for (const QString& path : paths) {
            zepa::ResultSet set{};
            if (zepa::readResultFile(QFileInfo(path).absoluteFilePath().toStdString(), set) !=
                zepa::ReadOutcome::Opened) {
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
        emit owner_.filesImported(imported, already, error);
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
        emit owner_.pageReady(page);
    }

    void readUpload(std::int64_t id)
    {
        ArchiveError error;
        ArchiveAnswer<ArchivedUpload> answer;
        if (ResultsArchive* archive = open(error, ArchiveAccess::Read))
            answer = archive->upload(id);
        else
            answer.error = error ? error : ArchiveError{ArchiveFailure::NotFound, {}};
        emit owner_.uploadRead(answer.value, answer.error ? archiveErrorText(answer.error, choice_.location) : QString());
    }

private:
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
        if (error.failure != ArchiveFailure::NotFound)
            archive_.reset();
    }

    BackgroundArchive& owner_;
    ArchiveChoice choice_;
    QString queueFolder_;
    std::unique_ptr<ResultsArchive> archive_;
};

BackgroundArchive::BackgroundArchive(const ArchiveChoice& choice, const QString& queueFolder, QObject* parent)
    : QObject(parent), choice_(choice)
{
    qRegisterMetaType<ArchiveFailure>();
    qRegisterMetaType<ArchiveReport>();
    qRegisterMetaType<ArchivePage>();
    qRegisterMetaType<ArchivedUpload>();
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
    QMetaObject::invokeMethod(worker_, [worker = worker_, upload] { worker->archive(upload); });
}

void BackgroundArchive::drainQueue()
{
    QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->drain(); });
}

void BackgroundArchive::importFiles(const QStringList& paths, const zepa::UploadIdentity& identity)
{
    QMetaObject::invokeMethod(worker_, [worker = worker_, paths, identity] { worker->importFiles(paths, identity); });
}

void BackgroundArchive::requestPage(int ticket, const UploadFilter& filter, int offset, int limit, bool withTotal)
{
    QMetaObject::invokeMethod(worker_, [=, worker = worker_] { worker->page(ticket, filter, offset, limit, withTotal); });
}

void BackgroundArchive::requestUpload(std::int64_t id)
{
    QMetaObject::invokeMethod(worker_, [worker = worker_, id] { worker->readUpload(id); });
}

void BackgroundArchive::waitForIdle()
{
    QSemaphore done;
    QMetaObject::invokeMethod(worker_, [&done] { done.release(); });
    done.acquire();
}
