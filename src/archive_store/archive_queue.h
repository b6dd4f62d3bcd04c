#pragma once
// The local queue: uploads written to a folder before they are archived and
// removed once stored, so that an archive that cannot be written, or a program
// that ends in the middle, loses nothing; beside them the serials typed for
// archived tests, likewise. Each entry is one file, written whole or not at all.

#include "archive/archive_queue_entry.h"
#include "archive_store/results_archive.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <optional>
#include <vector>

// Writes `upload` into `folder` (made when missing); the entry's path, or nullopt
// and `error` saying why.
std::optional<QString> enqueueUpload(const QString& folder, const zepa::QueuedUpload& upload, QString& error);
void removeQueuedUpload(const QString& entryPath);

// The entries waiting for the archive at `location`, oldest first.
QStringList queuedUploadsFor(const QString& folder, const QString& location);

// What a queued upload stores: its tests, with verdicts when it names a reference.
zepa::UploadContent queuedUploadContent(const zepa::QueuedUpload& upload);
// Stores one queued upload in `archive`; the outcome of the store.
StoreOutcome storeQueuedUpload(ResultsArchive& archive, const zepa::QueuedUpload& upload);

struct DrainOutcome {
    int stored = 0;       // newly stored or found already archived, and removed from the queue
    int waiting = 0;      // still in the queue
    ArchiveError error;   // why the first that failed did
    std::vector<zepa::Sha256Digest> storedContent;   // the content hash of each stored one
};
// Stores every entry waiting for `archive`, oldest first, until one fails;
// entries that `leave` names (by file name) are left for whoever holds them.
DrainOutcome drainArchiveQueue(ResultsArchive& archive, const QString& folder,
                               const std::function<bool(const QString& entryName)>& leave = {});

// An upload stored queue first: written into the local queue (queueFirst),
// then stored and taken out of the queue once stored (storeQueueFirst), so
// that a failure or a crash in between leaves it for the next program that
// opens the archive. The two steps may run on different threads.
struct QueueFirstEntry {
    std::optional<QString> path;   // nullopt: it could not be written
    QString error;                 // why not
};
QueueFirstEntry queueFirst(const QString& folder, const zepa::QueuedUpload& upload);

struct QueueFirstOutcome {
    StoreOutcome stored;
    DrainOutcome drained;   // what waited for the same archive and went in after it
};
// Stores `content` (the queued upload's, queuedUploadContent) and takes
// `entry` out of `folder`'s queue once it is in; then, when `drain`, what
// waits there for the same archive goes in after it, but the entries `leave`
// names. A failed store leaves the entry, and drains nothing.
QueueFirstOutcome storeQueueFirst(ResultsArchive& archive, const zepa::UploadIdentity& identity,
                                  const zepa::UploadContent& content, const QueueFirstEntry& entry,
                                  const QString& folder, bool drain,
                                  const std::function<bool(const QString& entryName)>& leave = {});

// Writes `serial` into `folder` as the newest serial entry; the entry's path,
// or nullopt and `error` saying why.
std::optional<QString> enqueueSerial(const QString& folder, const zepa::QueuedSerial& serial, QString& error);

struct QueuedSerialEntry {
    QString path;
    zepa::QueuedSerial serial;
};
// The serials waiting for the archive at `location`, oldest first.
std::vector<QueuedSerialEntry> queuedSerialsFor(const QString& folder, const QString& location);
