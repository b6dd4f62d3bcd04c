#pragma once
// Opening the archive at a location, whatever engine keeps it, and the words
// its failures are told in (the interface: archive_records/results_archive_interface.h).

#include "archive/archive_upload.h"
#include "archive/stored_test.h"
#include "archive_records/results_archive_interface.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The message a user reads, saying why, for the archive at `location` (a
// connection's password, should one be in it, shows as "***").
QString archiveErrorText(const ArchiveError& error, const QString& location);

// The location as messages show it.
QString archiveDisplayName(const QString& location);

// Why the archive does not keep `name` as the lot, operator, station or serial
// `what` names, or nullopt: zepa::nameProblem, the rule store() and
// setSerials() apply, for text held as UTF-16 (unpaired surrogates, such as the
// bytes of a command line that are not UTF-8, are not valid UTF-8 either).
std::optional<QString> archiveNameProblem(const char* what, const QString& name);

// A name held as UTF-16 as an upload's identity keeps it (UTF-8 bytes), with
// nothing made valid on the way: an unpaired surrogate stays bytes that are
// not UTF-8, so that the store refuses the name whoever skipped the check,
// rather than keep a name it was not. archiveNameText() reads such bytes back
// the same way: bytes that are not UTF-8 stay unpaired surrogates.
std::string archiveNameBytes(const QString& name);
QString archiveNameText(std::string_view bytes);

struct OpenedArchive {
    std::unique_ptr<ResultsArchive> archive;   // null on failure, or for Read of a missing file
    ArchiveError error;
};

// Opens the archive at `location`: a PostgreSQL connection (a postgresql://
// URI or keyword=value pairs such as service=NAME) or else a file path (SQLite).
// `createFolder` makes a missing folder first (the user's data folder); a
// folder named by the user is not made. Reading an empty server database, like
// a missing file, gives neither an archive nor an error.
OpenedArchive openResultsArchive(const QString& location, ArchiveAccess access, bool createFolder = false);
