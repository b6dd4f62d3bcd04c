#pragma once
// What the main window's status bar tells of the archive, without a widget:
// every upload archived at once under the current lot (off the window's
// thread), the uploads this run knows to be kept, the queue tried again while
// uploads wait, and the words for each outcome. The window room shows what it
// says (statusChanged) and edits the lot it archives under.

#include "archive_records/archive_settings.h"
#include "archive_service/background_archive.h"
#include "results/reference_choice.h"
#include "results/result_record.h"

#include <QObject>

#include <optional>
#include <set>

class QTimer;

class ArchiveStatus : public QObject {
    Q_OBJECT
public:
    // `archive`: the one named on the command line, if any (chooseArchive);
    // else the remembered station's, or the user's default.
    explicit ArchiveStatus(const std::optional<QString>& archive = std::nullopt, QObject* parent = nullptr);
    ~ArchiveStatus() override;

    BackgroundArchive& background() { return archive_; }

    // Once `window` is first painted: the queue's uploads go in, then the
    // archive is checked (nothing of the archive is needed to show a window).
    void startWhenPainted(QObject& window);
    // Whether that began (the archive's threads wait idle until then).
    bool started() const { return started_; }

    // Archives a completed upload from `source` (the tester's port) under the
    // current lot, checked against `reference`.
    void archiveUpload(const zepa::ResultSet& set, const zepa::ReferenceChoice& reference, const QString& source);
    // Whether `set` is stored in the archive by now (this run's uploads).
    bool isArchived(const zepa::ResultSet& set) const;

    const StationIdentity& stationIdentity() const { return identity_; }
    void setStationIdentity(const StationIdentity& identity);
    // Sets it and remembers it across starts.
    void rememberStationIdentity(const StationIdentity& identity);
    // The lot from now on, remembered (zepa --lot L).
    void setLot(const QString& lot);
    // How long waiting uploads rest before they are sent again (kArchiveRetryMs).
    void setRetryInterval(int ms);

signals:
    // The status bar's words, and the details for their tip.
    void statusChanged(const QString& text, const QString& tip);
    void stationIdentityChanged(const StationIdentity& identity);
    // `set`'s upload is stored in the archive now.
    void uploadKept(const zepa::Sha256Digest& contentHash);
    // `set`'s upload is not stored yet but waits in the local queue.
    void uploadQueued(const zepa::Sha256Digest& contentHash);
    // An upload of this window went into the archive: a list of it shown is out of date.
    void uploadArchived();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startArchive();
    void report(const ArchiveReport& report);
    void reportDamage(const QString& error);
    void reportDrain(int stored, int waiting, const QString& error, ArchiveFailure failure);
    // While uploads wait, the queue is tried again now and then.
    void retryLater(int waiting);
    // `text`, with the first line of `details` after it; all of them in the tip.
    void say(const QString& text, const QString& details = {});
    void sayUnreachable(int waiting, const QString& error);

    BackgroundArchive archive_;
    StationIdentity identity_;
    QObject* painted_ = nullptr;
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
