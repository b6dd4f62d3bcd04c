/*
 * Reads each path in turn into a result set and stores it, tallying new and already archived
 * files; an unreadable one is passed over, and a store error ends the loop with the counts so far
 * kept.
 */
#include "archive_service/result_file_import.h"

#include "files/file_system_path.h"
#include "files/result_file.h"

#include <QFileInfo>

ArchiveAnswer<FilesImported> importResultFiles(ResultsArchive& archive, const QStringList& paths,
                                               zepa::UploadIdentity identity)
{
    ArchiveAnswer<FilesImported> answer;
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        zepa::ResultSet set{};
        if (zepa::readResultFile(toFileSystemPath(absolute), set) != zepa::ReadOutcome::Opened) {
            answer.value.unreadableFile = QFileInfo(path).fileName();
            continue;
        }
        // `identity` is this function's own copy, so the caller's keeps its source.
        identity.source = absolute.toStdString();
        const StoreOutcome stored = archive.store(identity, zepa::contentOf(set, std::nullopt));
        if (stored.error) {
            answer.error = stored.error;
            break;
        }
        ++(stored.alreadyArchived ? answer.value.already : answer.value.imported);
    }
    return answer;
}
