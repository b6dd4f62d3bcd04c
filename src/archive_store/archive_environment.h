#pragma once
// The archive this user's programs use, and who and where an upload is taken
// in when nothing else is said.

#include "archive_records/archive_settings.h"

#include <QString>

#include <optional>
#include <string>

// The archive named by `--archive` (`option`), this user's environment and the
// window's `setting` (the form's archive; empty: none), as
// zepa::chooseArchiveLocation decides (archive_location.h).
ArchiveChoice chooseArchive(const std::optional<QString>& option, const QString& setting = {});

// The archive as the windows name it: a file's path, or a server's connection
// with its password masked.
QString archiveDisplayName(const ArchiveChoice& choice);

// The folder of uploads waiting for their archive, in the user's data folder.
QString archiveQueueFolder();

// This program's version, stored with each upload.
std::string archivingProgramVersion();

// The login name and the host name.
QString defaultOperatorName();
QString defaultStationName();
