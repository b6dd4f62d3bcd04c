#pragma once
// The archive this user's programs use, and who and where an upload is taken
// in when nothing else is said.

#include <QString>

#include <optional>
#include <string>

struct ArchiveChoice {
    QString location;         // empty: none could be named
    bool isDefault = false;   // the data folder's archive, whose folder is made when missing
};

// `--archive PATH` when given, else ZEPA_ARCHIVE, else the window's `setting`
// (the form's archive) when not empty, else $XDG_DATA_HOME/zepak/archive.sqlite.
// Each may name a file or a server connection.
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
