// What `zepa-cli upload` does with the results it received, besides writing
// them: archives them under --lot. The upload is written into the local queue
// first and leaves it once stored, so a failure or a crash in between leaves
// it for the next program that opens the archive.

#include "cli/cli_upload_archive.h"
#include "archive_store/archive_queue.h"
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

    const QString folder = archiveQueueFolder();
    const QueueFirstEntry entry = queueFirst(folder, upload);
    OpenedArchive opened =
        openResultsArchive(archiving.choice.location, ArchiveAccess::Write, archiving.choice.isDefault);
    QueueFirstOutcome outcome;
    if (opened.archive)
        outcome = storeQueueFirst(*opened.archive, upload.identity, queuedUploadContent(upload), entry, folder, true);
    else
        outcome.stored.error = opened.error;
    const StoreOutcome& stored = outcome.stored;
    if (stored.error) {
        std::string message =
            "Not archived: " + archiveErrorText(stored.error, archiving.choice.location).toStdString();
        message += entry.path ? "\nThe upload waits in the local queue and is archived when the archive can be written."
                              : "\nIt could not be queued either: " + entry.error.toStdString();
        return reportCliFailure(streams, message);
    }
    streams.err << (stored.alreadyArchived ? "already archived as " : "archived as ") << stored.id << '\n';
    return 0;
}
