// What `zepa-cli upload` does with the results it received, besides writing
// them: archives them under --lot. The upload is written into the local queue
// first and leaves it once stored, so a failure or a crash in between leaves
// it for the next program that opens the archive.

#include "cli/cli_upload_archive.h"
#include "archive/archive_queue.h"
#include "cli/cli_commands.h"

#include <ostream>

int archiveCliUpload(const zepa::ResultSet& set, const CliUploadArchiving& archiving, CliStreams streams)
{
    zepa::QueuedUpload upload;
    upload.archive = archiving.choice.location.toStdString();
    upload.identity.lot = archiveNameBytes(archiving.lot);
    upload.identity.operatorName = archiveNameBytes(defaultOperatorName());
    upload.identity.station = archiveNameBytes(defaultStationName());
    upload.identity.source = archiving.source.toStdString();
    upload.identity.takenAt = archiving.takenAt;
    upload.identity.programVersion = ZEPA_VERSION;
    upload.set = set;

    QString queueError;
    const std::optional<QString> entry = enqueueUpload(archiveQueueFolder(), upload, queueError);
    OpenedArchive opened =
        openResultsArchive(archiving.choice.location, ArchiveAccess::Write, archiving.choice.isDefault);
    StoreOutcome stored;
    if (opened.archive)
        stored = storeQueuedUpload(*opened.archive, upload);
    else
        stored.error = opened.error;
    if (stored.error) {
        std::string message =
            "Not archived: " + archiveErrorText(stored.error, archiving.choice.location).toStdString();
        message += entry ? "\nThe upload waits in the local queue and is archived when the archive can be written."
                         : "\nIt could not be queued either: " + queueError.toStdString();
        return reportCliFailure(streams, message);
    }
    if (entry)
        removeQueuedUpload(*entry);
    // Uploads that waited for this archive go in after it.
    drainArchiveQueue(*opened.archive, archiveQueueFolder());
    streams.err << (stored.alreadyArchived ? "already archived as " : "archived as ") << stored.id << '\n';
    return 0;
}
