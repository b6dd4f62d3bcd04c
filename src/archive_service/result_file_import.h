#pragma once
// Result files taken into the archive, as the archive window's Import and a
// drop do: each stored under the same identity, its source its own path.

#include "archive_records/results_archive_interface.h"

#include <QStringList>

struct FilesImported {
    int imported = 0;
    int already = 0;          // in the archive before
    QString unreadableFile;   // the last that is not a result file that can be read
};

// Stops at the first file the archive fails to store (the answer's error).
ArchiveAnswer<FilesImported> importResultFiles(ResultsArchive& archive, const QStringList& paths,
                                               zepa::UploadIdentity identity);
