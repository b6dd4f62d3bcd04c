#pragma once
// Which archive a run uses, and who and where its uploads are taken in: what
// the settings hold (read and written by archive_store), for the
// windows that show and edit them.

#include <QString>

struct ArchiveChoice {
    QString location;         // empty: none could be named
    bool isDefault = false;   // the data folder's archive, whose folder is made when missing
};

struct StationIdentity {
    QString lot;
    QString operatorName;   // the login name unless set
    QString station;        // the host name unless set
    bool archiveUploads = true;
    // The archive when neither --archive nor ZEPA_ARCHIVE names one: a file
    // path or a server connection (never with a password); empty: the data folder's.
    QString archiveLocation;
};
