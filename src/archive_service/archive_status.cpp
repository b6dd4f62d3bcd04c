/*
 * Sends each completed upload to the background archive and turns the outcomes into status bar
 * text and signals. archiveUpload hands a set over, and report receives the result: stored uploads
 * are noted in kept_, while waiting ones start the retry timer. That timer drains the queue, and
 * reportDrain starts it again when the drain ends in an error with uploads left. Draining and
 * checking at start wait for the first paint of the window given to startWhenPainted.
 */
#include "archive_service/archive_status.h"

#include "archive_service/archive_words.h"
#include "archive_store/archive_environment.h"
#include "archive_store/results_archive.h"
#include "archive_store/station_identity.h"
#include "results/clock.h"

#include <QEvent>
#include <QTimer>

QString archivedText(const ArchiveReport& report)
{
    QString where = report.lot.isEmpty() ? QStringLiteral(", no lot") : QStringLiteral(" in lot ") + report.lot;
    QString counts = report.checked ? QStringLiteral("%1 pass, %2 fail").arg(report.counts.pass).arg(report.counts.fail)
                                    : QStringLiteral("%1 tests").arg(report.tests);
    return (report.alreadyArchived ? QStringLiteral("Already archived") : QStringLiteral("Archived")) + where
           + QStringLiteral(": ") + counts;
}

QString unreachableText(int waiting)
{
    return waiting == 1 ? QStringLiteral("Archive server unreachable: 1 upload waiting")
                        : QStringLiteral("Archive server unreachable: %1 uploads waiting").arg(waiting);
}

// archive_ is declared before identity_ and so is built first; its location must come from a fresh
// read of the remembered identity, not from identity_, which does not exist yet.
ArchiveStatus::ArchiveStatus(const std::optional<QString>& archive, QObject* parent)
    : QObject(parent),
      archive_(chooseArchive(archive, rememberedStationIdentity().archiveLocation), archiveQueueFolder())
{
    identity_ = rememberedStationIdentity();

    retry_ = new QTimer(this);
    // Fires once for each start: a further try needs another retryLater, so the timer rests when
    // nothing waits.
    retry_->setSingleShot(true);
    retry_->setInterval(kArchiveRetryMs);
    connect(retry_, &QTimer::timeout, &archive_, &BackgroundArchive::drainQueue);

    connect(&archive_, &BackgroundArchive::queueDrained, this, &ArchiveStatus::reportDrain);
    connect(&archive_, &BackgroundArchive::archiveDamaged, this, &ArchiveStatus::reportDamage);
    // A waiting upload that goes in later is kept as one stored at once.
    connect(&archive_, &BackgroundArchive::queuedUploadStored, this, [this](const zepa::Sha256Digest& content) {
        // Noted before the signal, so a slot that calls isArchived already gets true.
        kept_.insert(content);
        emit uploadKept(content);
    });
    connect(&archive_, &BackgroundArchive::serialsWaiting, this, &ArchiveStatus::retryLater);
}

ArchiveStatus::~ArchiveStatus() = default;

void ArchiveStatus::startWhenPainted(QObject& window)
{
    painted_ = &window;
    window.installEventFilter(this);
}

bool ArchiveStatus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == painted_ && event->type() == QEvent::Paint) {
        // Removed at the first paint, so later paints do not start the archive again.
        painted_->removeEventFilter(this);
        // Queued: started once this paint is done.
        QMetaObject::invokeMethod(this, &ArchiveStatus::startArchive, Qt::QueuedConnection);
    }
    // The paint is only watched, not swallowed: the window still gets it.
    return QObject::eventFilter(watched, event);
}

void ArchiveStatus::startArchive()
{
    // Uploads an earlier run could not archive go in first; then the check,
    // which reads the whole file.
    started_ = true;
    archive_.drainQueue();
    archive_.checkArchive();
}

void ArchiveStatus::setLot(const QString& lot)
{
    // A copy with only the lot changed, so operator, station and the other settings are remembered
    // as they were.
    StationIdentity identity = identity_;
    identity.lot = lot;
    rememberStationIdentity(identity);
}

void ArchiveStatus::setStationIdentity(const StationIdentity& identity)
{
    identity_ = identity;
    emit stationIdentityChanged(identity_);
}

void ArchiveStatus::rememberStationIdentity(const StationIdentity& identity)
{
    // The `::` on the next call matters: without it the name would find this method and call
    // itself without end.
    setStationIdentity(identity);
    ::rememberStationIdentity(identity_);
}

void ArchiveStatus::archiveUpload(const zepa::ResultSet& set, const zepa::ReferenceChoice& reference,
                                  const QString& source)
{
    if (!identity_.archiveUploads)
        return;
    zepa::QueuedUpload upload;
    // Lot, operator and time are fixed here, so a lot changed while the upload is under way
    // applies only to later ones.
    upload.identity = uploadIdentityOf(identity_, zepa::nowSeconds());
    upload.identity.source = source.toStdString();
    upload.identity.reference = zepa::archivedReferenceOf(reference);
    upload.set = set;
    say(QStringLiteral("Archiving..."));
    archive_.archive(this, upload, [this](const ArchiveReport& archived) { report(archived); });
}

// Goes by content, not by lot: an equal set gives the same hash. An upload that only waits in the
// queue answers false until queuedUploadStored comes for it.
bool ArchiveStatus::isArchived(const zepa::ResultSet& set) const
{
    return kept_.count(zepa::contentHashOf(set)) > 0;
}

// A stored upload ends here at once. For any other, the retry is set first, then the words are
// chosen: an unreachable server shows just the count in the bar, with the error in the tip.
void ArchiveStatus::report(const ArchiveReport& report)
{
    if (report.stored) {
        kept_.insert(report.contentHash);
        emit uploadKept(report.contentHash);
        say(archivedText(report));
        emit uploadArchived();
        return;
    }
    if (report.queued)
        emit uploadQueued(report.contentHash);
    retryLater(report.waiting);
    QString error = archiveErrorText(report.error, archive_.choice().location);
    if (!report.queued)
        error += QStringLiteral("\nIt could not be kept in the local queue either: ") + report.queueError;
    if (report.error.failure == ArchiveFailure::ServerUnreachable)
        sayUnreachable(report.waiting, error);
    else
        say(QStringLiteral("Not archived, kept in the local queue (%1 waiting)").arg(report.waiting), error);
}

void ArchiveStatus::reportDamage(const QString& error)
{
    // Sent directly and not through say(), which would add the error's first line to the bar; here
    // it shows in the tip alone.
    emit statusChanged(tr("Archive damaged: uploads are kept in the local queue"), error);
}

void ArchiveStatus::setRetryInterval(int ms)
{
    retry_->setInterval(ms);
}

void ArchiveStatus::retryLater(int waiting)
{
    // Starting a timer that already runs begins its interval anew, so several failures in a row
    // lead to one retry, counted from the last.
    if (waiting > 0)
        retry_->start();
}

// Without an error, a drain that stored nothing stays silent. An unreachable server is reported at
// each failed try, so the count keeps up; other errors are said the first time only, as
// saidUnavailable_ is not cleared again, though the retries go on.
void ArchiveStatus::reportDrain(int stored, int waiting, const QString& error, ArchiveFailure failure)
{
    if (!error.isEmpty()) {
        retryLater(waiting);
        // The server may answer again soon: the count stays in view.
        if (failure == ArchiveFailure::ServerUnreachable) {
            sayUnreachable(waiting, error);
            return;
        }
        // Said once: the program works on without the archive.
        if (!saidUnavailable_)
            say(waiting == 0   ? QStringLiteral("Archive unavailable")
                : waiting == 1 ? QStringLiteral("Archive unavailable: 1 upload waiting")
                               : QStringLiteral("Archive unavailable: %1 uploads waiting").arg(waiting),
                error);
        saidUnavailable_ = true;
        return;
    }
    if (stored > 0)
        say(stored == 1 ? QStringLiteral("Archived 1 waiting upload")
                        : QStringLiteral("Archived %1 waiting uploads").arg(stored));
}

// The count alone in the status bar; the server's name and words in its tip.
void ArchiveStatus::sayUnreachable(int waiting, const QString& error)
{
    emit statusChanged(unreachableText(waiting), error);
}

void ArchiveStatus::say(const QString& text, const QString& details)
{
    // With the text "Archive unavailable" and details of two lines, the bar shows "Archive
    // unavailable: " and the first line, and the tip shows both.
    emit statusChanged(
        details.isEmpty() ? text : text + QStringLiteral(": ") + details.section(QLatin1Char('\n'), 0, 0), details);
}
