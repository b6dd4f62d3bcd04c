#include "archive/results_archive.h"

#include "archive/sqlite_archive.h"

#include <QDir>

QString archiveErrorText(const ArchiveError& error, const QString& location)
{
    const QString where = QDir::toNativeSeparators(location);
    QString text;
    switch (error.failure) {
    case ArchiveFailure::None:
        return {};
    case ArchiveFailure::NoLocation:
        return QStringLiteral("No archive: there is no home folder to keep one in; name one with --archive.");
    case ArchiveFailure::FolderMissing:
        text = QStringLiteral("The archive %1 cannot be made: its folder does not exist.");
        break;
    case ArchiveFailure::NotAnArchive:
        text = QStringLiteral("%1 is not a results archive; it was left as it is.");
        break;
    case ArchiveFailure::NewerSchema:
        return QStringLiteral("The archive %1 was written by a newer version of this program (archive version %2); "
                              "it was left as it is.")
            .arg(where, error.detail);
    case ArchiveFailure::CannotOpen:
        text = QStringLiteral("The archive %1 cannot be opened: the file or its folder may not be read or written.");
        break;
    case ArchiveFailure::ReadOnly:
        text = QStringLiteral("The archive %1 cannot be written: the file or its folder is read-only.");
        break;
    case ArchiveFailure::Busy:
        return QStringLiteral("The archive %1 is busy: another program has held it for more than %2 seconds.")
            .arg(where)
            .arg(kArchiveBusyTimeoutMs / 1000);
    case ArchiveFailure::DiskFull:
        text = QStringLiteral("The archive %1 cannot be written: the disk is full.");
        break;
    case ArchiveFailure::Damaged:
        text = QStringLiteral("The archive %1 is damaged (corrupt or cut short).");
        break;
    case ArchiveFailure::NotFound:
        return QStringLiteral("There is no such upload in the archive %1.").arg(where);
    case ArchiveFailure::Failed:
        text = QStringLiteral("The archive %1 could not be used.");
        break;
    }
    text = text.arg(where);
    if (!error.detail.isEmpty())
        text += QStringLiteral("\nSQLite says: ") + error.detail;
    return text;
}

OpenedArchive openResultsArchive(const QString& location, ArchiveAccess access, bool createFolder)
{
    if (location.isEmpty())
        return {nullptr, {ArchiveFailure::NoLocation, {}}};
    return openSqliteArchive(location, access, createFolder);
}
