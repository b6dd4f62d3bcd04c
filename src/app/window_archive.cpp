#include "app/window_archive.h"
#include "results/clock.h"

#include "app/lot_report_command.h"
#include "archive/archive_environment.h"
#include "archive_window/archive_window.h"
#include "archive_window/station_form.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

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

WindowArchive::WindowArchive(QDialog& window, QStatusBar& statusBar, const std::optional<QString>& archive)
    : QObject(&window), window_(window),
      archive_(chooseArchive(archive, rememberedStationIdentity().archiveLocation), archiveQueueFolder())
{
    identity_ = rememberedStationIdentity();
    lotReport_ = new LotReportCommand(archive_, this);

    summary_ = new QLabel(&statusBar);
    summary_->setObjectName(QStringLiteral("archiveSummary"));
    statusBar.addWidget(summary_);

    lotItem_ = new QToolButton(&statusBar);
    lotItem_->setObjectName(QStringLiteral("lotItem"));
    lotItem_->setAutoRaise(true);
    lotItem_->setPopupMode(QToolButton::MenuButtonPopup);
    lotItem_->setToolTip(
        QStringLiteral("The lot, operator and station uploads are archived under; "
                       "the menu opens the results archive (Ctrl+H)"));
    auto* menu = new QMenu(lotItem_);
    QAction* editAction = menu->addAction(QStringLiteral("&Lot, operator and station..."));
    // The key is the window's own action below; the menu only shows it (a second
    // action with the same key would make the key ambiguous).
    QAction* archiveAction = menu->addAction(QStringLiteral("Results &archive...\t")
                                             + QKeySequence(Qt::CTRL | Qt::Key_H).toString(QKeySequence::NativeText));
    lotItem_->setMenu(menu);
    connect(lotItem_, &QToolButton::clicked, this, &WindowArchive::editStationIdentity);
    connect(editAction, &QAction::triggered, this, &WindowArchive::editStationIdentity);
    connect(archiveAction, &QAction::triggered, this, &WindowArchive::showArchiveWindow);
    statusBar.addPermanentWidget(lotItem_);

    // Ctrl+H from anywhere in the window.
    auto* archiveKey = new QAction(&window);
    archiveKey->setObjectName(QStringLiteral("archiveAction"));
    archiveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    archiveKey->setShortcutContext(Qt::WindowShortcut);
    connect(archiveKey, &QAction::triggered, this, &WindowArchive::showArchiveWindow);
    window.addAction(archiveKey);

    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(kArchiveRetryMs);
    connect(retry_, &QTimer::timeout, &archive_, &BackgroundArchive::drainQueue);

    setStationIdentity(identity_);
    connect(&archive_, &BackgroundArchive::queueDrained, this, &WindowArchive::reportDrain);
    connect(&archive_, &BackgroundArchive::archiveDamaged, this, &WindowArchive::reportDamage);
    // A waiting upload that goes in later is kept as one stored at once.
    connect(&archive_, &BackgroundArchive::queuedUploadStored, this, [this](const zepa::Sha256Digest& content) {
        kept_.insert(content);
        emit uploadKept(content);
    });
    connect(&archive_, &BackgroundArchive::serialsWaiting, this, &WindowArchive::retryLater);
    // Nothing of the archive is needed to show the window: it starts once the window is on the screen.
    window.installEventFilter(this);
}

bool WindowArchive::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Paint) {
        window_.removeEventFilter(this);
        // Queued: started once this paint is done.
        QMetaObject::invokeMethod(this, &WindowArchive::startArchive, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void WindowArchive::startArchive()
{
    // Uploads an earlier run could not archive go in first; then the check,
    // which reads the whole file.
    archive_.drainQueue();
    archive_.checkArchive();
}

WindowArchive::~WindowArchive() = default;

void WindowArchive::setLot(const QString& lot)
{
    StationIdentity identity = identity_;
    identity.lot = lot;
    setStationIdentity(identity);
    rememberStationIdentity(identity_);
}

void WindowArchive::setStationIdentity(const StationIdentity& identity)
{
    identity_ = identity;
    lotItem_->setText(lotItemText(identity.lot));
    if (archiveWindow_)
        archiveWindow_->setStationIdentity(identity);
}

void WindowArchive::editStationIdentity()
{
    StationForm form(identity_, archive_.choice(),
                     archiveWindow_ && archiveWindow_->isActiveWindow() ? static_cast<QWidget*>(archiveWindow_)
                                                                        : &window_);
    if (form.exec() != QDialog::Accepted)
        return;
    setStationIdentity(form.identity());
    rememberStationIdentity(identity_);
}

void WindowArchive::showArchiveWindow()
{
    if (!archiveWindow_) {
        archiveWindow_ = new ArchiveWindow(archive_, &window_);
        archiveWindow_->setAttribute(Qt::WA_DeleteOnClose);
        archiveWindow_->setStationIdentity(identity_);
        connect(archiveWindow_, &ArchiveWindow::openUpload, this, &WindowArchive::openUpload);
        connect(archiveWindow_, &ArchiveWindow::stationFormRequested, this, &WindowArchive::editStationIdentity);
        connect(archiveWindow_, &ArchiveWindow::lotReportRequested, this,
                [this](const QString& lot, bool preview) { lotReport_->request(archiveWindow_, lot, preview); });
    }
    archiveWindow_->show();
    archiveWindow_->raise();
    archiveWindow_->activateWindow();
}

void WindowArchive::archiveUpload(const zepa::ResultSet& set, const zepa::ReferenceChoice& reference,
                                  const QString& source)
{
    if (!identity_.archiveUploads)
        return;
    zepa::QueuedUpload upload;
    upload.identity.lot = archiveNameBytes(identity_.lot);
    upload.identity.operatorName = archiveNameBytes(identity_.operatorName);
    upload.identity.station = archiveNameBytes(identity_.station);
    upload.identity.source = source.toStdString();
    upload.identity.takenAt = zepa::nowSeconds();
    upload.identity.programVersion = archivingProgramVersion();
    upload.identity.reference = zepa::archivedReferenceOf(reference);
    upload.set = set;
    say(QStringLiteral("Archiving..."));
    archive_.archive(this, upload, [this](const ArchiveReport& archived) { report(archived); });
}

bool WindowArchive::isArchived(const zepa::ResultSet& set) const
{
    return kept_.count(zepa::contentHashOf(set)) > 0;
}

void WindowArchive::report(const ArchiveReport& report)
{
    if (report.stored) {
        kept_.insert(report.contentHash);
        emit uploadKept(report.contentHash);
        say(archivedText(report));
        if (archiveWindow_ && archiveWindow_->isVisible())
            archiveWindow_->refresh();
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

void WindowArchive::reportDamage(const QString& error)
{
    summary_->setText(tr("Archive damaged: uploads are kept in the local queue"));
    summary_->setToolTip(error);
}

void WindowArchive::setRetryInterval(int ms)
{
    retry_->setInterval(ms);
}

void WindowArchive::retryLater(int waiting)
{
    if (waiting > 0)
        retry_->start();
}

void WindowArchive::reportDrain(int stored, int waiting, const QString& error, ArchiveFailure failure)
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
void WindowArchive::sayUnreachable(int waiting, const QString& error)
{
    say(unreachableText(waiting));
    summary_->setToolTip(error);
}

void WindowArchive::say(const QString& text, const QString& details)
{
    summary_->setText(text);
    summary_->setToolTip(details);
    if (!details.isEmpty())
        summary_->setText(text + QStringLiteral(": ") + details.section(QLatin1Char('\n'), 0, 0));
}
