#pragma once
// The store's words and rules, offered to the rooms above it that do not reach
// the store: its messages for a failure, its name for an archive, its check of
// a station's names, and what waits in its local queue.

#include "archive/archive_upload.h"
#include "archive_records/archive_records.h"
#include "archive_records/archive_settings.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

// archiveErrorText for the archive `choice` names.
QString archiveMessage(const ArchiveError& error, const ArchiveChoice& choice);

// archiveDisplayName: a file's path, or a server's connection with its password masked.
QString archiveName(const ArchiveChoice& choice);

// stationIdentityProblem: why the form's names or archive cannot be used, or nullopt.
std::optional<QString> stationProblem(const StationIdentity& identity);

// archiveNameProblem for a serial typed into a test: why the archive does not keep it, or nullopt.
std::optional<QString> serialProblem(const QString& serial);

// The identity an upload taken in under `station` at `takenAt` (seconds since
// 1970) is stored with: its names as the archive keeps them, this program's
// version; source and reference are the caller's.
zepa::UploadIdentity uploadIdentityOf(const StationIdentity& station, std::int64_t takenAt);

// The serials typed for upload `uploadId` that wait in the queue of `folder`
// for the archive at `location`, by slot (read on the archive's thread).
std::map<int, QString> waitingSerialsOf(const QString& folder, const QString& location, std::int64_t uploadId);
