#pragma once
// The window's side of the results archive: every upload archived at once
// under the current lot (off the window's thread), the "Lot: ..." item in the
// status bar with its form and its menu, the archive window (Ctrl+H), and what
// the status bar says about it. Once the window is first painted, the archive's
// work starts on its own thread (opening it, the SQL driver): the queue's
// uploads go in, and the archive is checked; a damaged one is said at once.

#include "archive/background_archive.h"
#include "archive/station_identity.h"
#include "results/reference_choice.h"
#include "results/result_record.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <set>

class ArchiveWindow;
class LotReportCommand;
class QDialog;
class QLabel;
class QStatusBar;
class QTimer;
class QToolButton;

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
    const StationIdentity& stationIdentity() const { return identity_; }
    void setStationIdentity(const StationIdentity& identity);
    // The lot from now on, remembered (zepa --lot L).
    void setLot(const QString& lot);
    BackgroundArchive& background() { return archive_; }
    // Whether the archive's work began (once the window was first painted).
    bool archiveStarted() const { return started_; }
    // How long waiting uploads rest before they are sent again (kArchiveRetryMs).
    void setRetryInterval(int ms);

signals:
    // An upload of the archive window, to be shown as Open shows a file.
    void openUpload(const zepa::ResultSet& set, const QString& title, const zepa::ArchivedReference& reference);
    // `set`'s upload is stored in the archive now.
    void uploadKept(const zepa::Sha256Digest& contentHash);
    // `set`'s upload is not stored yet but waits in the local queue.
    void uploadQueued(const zepa::Sha256Digest& contentHash);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The queue's uploads, then the check: once the window is first painted.
    void startArchive();
    void report(const ArchiveReport& report);
    void reportDamage(const QString& error);
    void reportDrain(int stored, int waiting, const QString& error, ArchiveFailure failure);
    // While uploads wait, the queue is tried again now and then.
    void retryLater(int waiting);
    void say(const QString& text, const QString& details = {});
    void sayUnreachable(int waiting, const QString& error);

    QDialog& window_;
    BackgroundArchive archive_;
    StationIdentity identity_;
    QToolButton* lotItem_ = nullptr;
    QLabel* summary_ = nullptr;
    QPointer<ArchiveWindow> archiveWindow_;
    LotReportCommand* lotReport_ = nullptr;
    std::set<zepa::Sha256Digest> kept_;
    bool saidUnavailable_ = false;
    bool started_ = false;
    QTimer* retry_ = nullptr;
};

// How often uploads waiting in the queue are sent again.
inline constexpr int kArchiveRetryMs = 15000;

// "Archived in lot WO-4711: 98 pass, 2 fail", "Archived in lot WO-4711: 100 tests",
// "Archived, no lot: ...", or "Already archived ..." for a repeat.
QString archivedText(const ArchiveReport& report);

// "Archive server unreachable: 1 upload waiting", "...: 3 uploads waiting".
QString unreachableText(int waiting);
