/*
 * Mostly thin forwards to the store, so that callers include none of its headers; only the last
 * two functions build a result of their own, and nothing is kept between calls.
 */
#include "archive_service/archive_words.h"

#include "archive_store/archive_environment.h"
#include "archive_store/archive_queue.h"
#include "archive_store/results_archive.h"
#include "archive_store/station_identity.h"

QString archiveMessage(const ArchiveError& error, const ArchiveChoice& choice)
{
    return archiveErrorText(error, choice.location);
}

QString archiveName(const ArchiveChoice& choice)
{
    return archiveDisplayName(choice);
}

std::optional<QString> stationProblem(const StationIdentity& identity)
{
    return stationIdentityProblem(identity);
}

std::optional<QString> serialProblem(const QString& serial)
{
    return archiveNameProblem("serial", serial);
}

zepa::UploadIdentity uploadIdentityOf(const StationIdentity& station, std::int64_t takenAt)
{
    zepa::UploadIdentity identity;
    identity.lot = archiveNameBytes(station.lot);
    identity.operatorName = archiveNameBytes(station.operatorName);
    identity.station = archiveNameBytes(station.station);
    identity.takenAt = takenAt;
    identity.programVersion = archivingProgramVersion();
    return identity;
}

std::map<int, QString> waitingSerialsOf(const QString& folder, const QString& location, std::int64_t uploadId)
{
    std::map<int, QString> serials;
    // Entries come oldest first, the order the worker stores them in, so a later one for the same
    // slot overwrites: slot 3 typed "A1", then "A2", gives "A2". An empty serial stays in the map
    // as a waiting removal, unlike a slot that is absent.
    for (const QueuedSerialEntry& entry : queuedSerialsFor(folder, location))
        if (entry.serial.uploadId == uploadId)
            serials[entry.serial.slot] = QString::fromStdString(entry.serial.serial);
    return serials;
}
