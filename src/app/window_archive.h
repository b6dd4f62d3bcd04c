#pragma once
// The window's side of the results archive, wired together: what the status
// bar says of it and every upload archived under the current lot
// (ArchiveStatus), the lot item and the archive window (ArchiveStatusBar), and
// the lot report the archive window asks for. Once the window is first
// painted, the archive's work starts on its own thread (opening it, the SQL
// driver): the queue's uploads go in, and the archive is checked; a damaged
// one is said at once.

#include "archive_service/archive_status.h"
#include "results/reference_choice.h"
#include "results/result_record.h"

#include <QObject>

#include <optional>

class ArchiveStatusBar;
class LotReportCommand;
class QDialog;
class QStatusBar;

class WindowArchive : public QObject {
    Q_OBJECT
public:
    // `archive`: the one named on the command line, if any (chooseArchive).
    WindowArchive(QDialog& window, QStatusBar& statusBar, const std::optional<QString>& archive = std::nullopt);
    ~WindowArchive() override;

    // Archives a completed upload from `source` (the tester's port) under the
    // current lot, checked against `reference`.
    void archiveUpload(const zepa::ResultSet& set, const zepa::ReferenceChoice& reference, const QString& source);
    // Whether `set` is stored in the archive by now (this run's uploads): an
    // upload kept there is not lost when the window shows other results, so
    // the question before discarding an unsaved upload is not asked for it
    // (the window's discard rule asks windowArchive().isArchived(resultSet());
    // uploadKept tells it the moment the archive has it).
    bool isArchived(const zepa::ResultSet& set) const;

    void showArchiveWindow();
    void editStationIdentity();
    const StationIdentity& stationIdentity() const;
    void setStationIdentity(const StationIdentity& identity);
    // The lot from now on, remembered (zepa --lot L).
    void setLot(const QString& lot);
    BackgroundArchive& background();
    // Whether the archive's work began (once the window was first painted).
    bool archiveStarted() const;
    // How long waiting uploads rest before they are sent again (kArchiveRetryMs).
    void setRetryInterval(int ms);

signals:
    // An upload of the archive window, to be shown as Open shows a file.
    void openUpload(const zepa::ResultSet& set, const QString& title, const zepa::ArchivedReference& reference);
    // `set`'s upload is stored in the archive now.
    void uploadKept(const zepa::Sha256Digest& contentHash);
    // `set`'s upload is not stored yet but waits in the local queue.
    void uploadQueued(const zepa::Sha256Digest& contentHash);

private:
    ArchiveStatus* status_ = nullptr;
    ArchiveStatusBar* bar_ = nullptr;
    LotReportCommand* lotReport_ = nullptr;
};
