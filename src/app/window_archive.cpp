/*
 * Builds the parts of the window's archive side, joins their signals and passes calls on to them.
 * status_ comes first because the lot report works on its background archive and bar_ is built on
 * it. What the user asks for in the archive window arrives through bar_: an upload to open leaves
 * again as this object's own signal, while a lot report goes to lotReport_.
 */
#include "app/window_archive.h"

#include "app/lot_report_command.h"
#include "archive_window/archive_status_bar.h"
#include "archive_window/archive_window.h"

#include <QDialog>
#include <QStatusBar>

// The window is the QObject parent and deletes this object with itself.
WindowArchive::WindowArchive(QDialog& window, QStatusBar& statusBar, const std::optional<QString>& archive)
    : QObject(&window), status_(new ArchiveStatus(archive, this))
{
    lotReport_ = new LotReportCommand(status_->background(), this);
    bar_ = new ArchiveStatusBar(window, statusBar, *status_, this);
    connect(bar_, &ArchiveStatusBar::openUpload, this, &WindowArchive::openUpload);
    // The archive window is asked for when the request arrives, not captured while connecting.
    connect(bar_, &ArchiveStatusBar::lotReportRequested, this,
            [this](const QString& lot, bool preview) { lotReport_->request(bar_->archiveWindow(), lot, preview); });
    // Connected before the start below, so that no news of an upload is missed.
    connect(status_, &ArchiveStatus::uploadKept, this, &WindowArchive::uploadKept);
    connect(status_, &ArchiveStatus::uploadQueued, this, &WindowArchive::uploadQueued);
    // Nothing of the archive is needed to show the window: its threads wait idle
    // until the window is on the screen.
    status_->startWhenPainted(window);
}

WindowArchive::~WindowArchive() = default;

// Gives no result: uploadKept or uploadQueued tells what became of the upload, by a content hash
// the window compares with its shown results.
void WindowArchive::archiveUpload(const zepa::ResultSet& set, const zepa::ReferenceChoice& reference,
                                  const QString& source)
{
    status_->archiveUpload(set, reference, source);
}

bool WindowArchive::isArchived(const zepa::ResultSet& set) const
{
    return status_->isArchived(set);
}

void WindowArchive::showArchiveWindow()
{
    bar_->showArchiveWindow();
}

void WindowArchive::editStationIdentity()
{
    bar_->editStationIdentity();
}

const StationIdentity& WindowArchive::stationIdentity() const
{
    return status_->stationIdentity();
}

void WindowArchive::setStationIdentity(const StationIdentity& identity)
{
    status_->setStationIdentity(identity);
}

void WindowArchive::setLot(const QString& lot)
{
    status_->setLot(lot);
}

BackgroundArchive& WindowArchive::background()
{
    return status_->background();
}

bool WindowArchive::archiveStarted() const
{
    return status_->started();
}

void WindowArchive::setRetryInterval(int ms)
{
    status_->setRetryInterval(ms);
}
