#pragma once
// Folders and files only their user may open: the archive and its local queue
// hold every upload, so the folders the program makes for them are 0700 and
// the files 0600, whatever the umask. Folders and files that were there before
// keep their modes.

#include <QString>

// Makes `folder` and every missing folder above it. Empty when it is a folder
// now; otherwise why not, as a clause: "/home/olga/data is not a folder",
// "the folder /srv/zepak cannot be made (Permission denied)".
QString makePrivateFolder(const QString& folder);

// Why `folder` cannot be used, found without making anything: "X is not a
// folder" when it, or a folder above it, is something else; empty when it is a
// folder or is missing.
QString folderObstacle(const QString& folder);

// Creates `path` as an empty file of its user's own; an existing one is left as
// it is. False when it could not be made.
bool createPrivateFile(const QString& path);
