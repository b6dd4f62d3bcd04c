/*
 * Picks the engine for a location and words its failures. A single test, whether the location is a
 * server connection, decides which engine opens it, how it is displayed and whether an error's
 * detail is credited to the server or to SQLite. Names cross between UTF-16 and bytes here too, in
 * a way that keeps invalid text recognisable as invalid.
 */
#include "archive_store/results_archive.h"

#include "archive/archive_arguments.h"
#include "archive/archive_location.h"
#include "archive_store/postgres_archive.h"
#include "archive_store/server_connection.h"
#include "archive_store/sqlite_archive.h"
#include "files/file_name_bytes.h"

#include <QDir>

namespace {

bool isServer(const QString& location)
{
    return zepa::isServerConnection(location.toStdString());
}

}   // namespace

QString archiveDisplayName(const QString& location)
{
    // A connection is masked because it may hold a password; a path only gets the platform's
    // separators.
    return isServer(location) ? maskedConnection(location) : QDir::toNativeSeparators(location);
}

std::optional<QString> archiveNameProblem(const char* what, const QString& name)
{
    // Validity is checked before converting: toStdString() puts a replacement in the place of an
    // unpaired surrogate, so the name rule would be judging text that differs from the name given.
    const std::optional<std::string> problem =
        name.isValidUtf16() ? zepa::nameProblem(what, name.toStdString()) : zepa::notUtf8NameProblem(what);
    return problem ? std::optional<QString>(QString::fromStdString(*problem)) : std::nullopt;
}

std::string archiveNameBytes(const QString& name)
{
    // Not toStdString(), which would turn an invalid name into a valid but different one.
    return zepa::utf8KeepingUnpairedSurrogates(name.toStdU16String());
}

QString archiveNameText(std::string_view bytes)
{
    return QString::fromStdU16String(zepa::fileNameFromBytes(bytes));
}

QString archiveErrorText(const ArchiveError& error, const QString& location)
{
    const QString where = archiveDisplayName(location);
    QString text;
    // Cases that break leave a text with %1 still in it, and the end of the function fills in the
    // location and appends the engine's own words. Cases that return have already worked their
    // detail into the sentence or have no use for it. A new failure has to take one of these two
    // ways.
    switch (error.failure) {
    case ArchiveFailure::None:
        return {};
    case ArchiveFailure::NoLocation:
        return QStringLiteral("No archive: there is no home folder to keep one in; name one with --archive.");
    case ArchiveFailure::FolderMissing:
        text = QStringLiteral("The archive %1 cannot be made: its folder does not exist.");
        break;
    case ArchiveFailure::FolderNotMade:
        // Both values go in with one call, so a "%2" that happens to be in the location is not
        // taken for a place to fill.
        return QStringLiteral("The archive %1 cannot be made: %2.").arg(where, error.detail);
    case ArchiveFailure::NotAnArchive:
        text = QStringLiteral("%1 is not a results archive; it was left as it is.");
        break;
    case ArchiveFailure::NotAFile:
        return QStringLiteral("The archive %1 cannot be used: %2, not a regular file; it was left as it is.")
            .arg(where, error.detail);
    case ArchiveFailure::NewerSchema:
        return QStringLiteral(
                   "The archive %1 needs a newer version of this program (archive version %2): a newer "
                   "version changed it in a way this one cannot use; it was left as it is.")
            .arg(where, error.detail);
    case ArchiveFailure::CannotOpen:
        text = QStringLiteral("The archive %1 cannot be opened: the file or its folder may not be read or written.");
        break;
    case ArchiveFailure::ReadOnly:
        // The same failure has different causes: a server may refuse writes as a whole, while for
        // a file it is a matter of the file's or folder's permissions.
        text = isServer(location)
                   ? QStringLiteral(
                       "The archive server %1 cannot be written: it takes no writes (a standby, or "
                       "read-only transactions).")
                   : QStringLiteral("The archive %1 cannot be written: the file or its folder is read-only.");
        break;
    case ArchiveFailure::Busy:
        // The limit is held in milliseconds and told in whole seconds: 5000 would read as 5, and
        // 5900 as 5 too.
        return QStringLiteral("The archive %1 is busy: another program has held it for more than %2 seconds.")
            .arg(where)
            .arg(kArchiveBusyTimeoutMs / 1000);
    case ArchiveFailure::DiskFull:
        text = QStringLiteral("The archive %1 cannot be used: the disk is full.");
        break;
    case ArchiveFailure::Damaged:
        text = QStringLiteral("The archive %1 is damaged (corrupt or cut short).");
        break;
    case ArchiveFailure::NotFound:
        return QStringLiteral("There is no such upload in the archive %1.").arg(where);
    case ArchiveFailure::Failed:
        text = QStringLiteral("The archive %1 could not be used.");
        break;
    // For these two the detail is the whole message already, so neither the location nor the
    // engine is mentioned.
    case ArchiveFailure::RefusedName:
    case ArchiveFailure::RefusedPart:
        return error.detail;
    case ArchiveFailure::PartExists:
        return QStringLiteral("Part %1 is in the archive %2 already; it was left as it is: a change is a new revision.")
            .arg(error.detail, where);
    case ArchiveFailure::PartNotFound:
        return QStringLiteral("There is no part %1 in the archive %2.").arg(error.detail, where);
    case ArchiveFailure::PartApproved:
        return QStringLiteral(
                   "Part %1 is approved already in the archive %2; it was left as it is: an approved revision "
                   "is never changed (a change is a new revision).")
            .arg(error.detail, where);
    case ArchiveFailure::BadConnection:
        // The detail may quote the connection back, so passwords are taken out of it as well as
        // out of the displayed location.
        return QStringLiteral("The archive connection %1 cannot be used: %2.")
            .arg(where, withoutPasswords(error.detail, location));
    case ArchiveFailure::LoginRefused:
        text = QStringLiteral(
            "The archive server %1 refused the login: check the user name, and the password in "
            "~/.pgpass, the service file or PGPASSFILE.");
        break;
    case ArchiveFailure::UnknownHost:
        text = QStringLiteral("The archive server %1 cannot be found: its host name is unknown.");
        break;
    case ArchiveFailure::TlsFailed:
        text = QStringLiteral(
            "The secure connection (TLS) to the archive server %1 failed: check sslmode and the "
            "server's certificate.");
        break;
    case ArchiveFailure::DatabaseMissing:
        text = QStringLiteral("The archive server %1 has no such database: it must be created first.");
        break;
    case ArchiveFailure::ServerUnreachable:
        text = QStringLiteral("The archive server %1 does not answer.");
        break;
    case ArchiveFailure::WriteNotPermitted:
        text = QStringLiteral(
            "The archive server %1 cannot be written: the role it logs in as may not write there "
            "(permission denied).");
        break;
    case ArchiveFailure::ReadNotPermitted:
        text = QStringLiteral(
            "The archive server %1 cannot be read: the role it logs in as may not read there "
            "(permission denied).");
        break;
    }
    // The location is filled in before the detail is appended; the other way round, a "%1" within
    // the engine's message could be replaced too.
    text = text.arg(where);
    // Without a detail the message ends here, with no empty "says" line after it.
    if (!error.detail.isEmpty())
        text += (isServer(location) ? QStringLiteral("\nThe server says: ") : QStringLiteral("\nSQLite says: "))
                + withoutPasswords(error.detail, location);
    return text;
}

OpenedArchive openResultsArchive(const QString& location, ArchiveAccess access, bool createFolder)
{
    // Tested before the engine is chosen, so that an empty location is reported as having no
    // archive and never reaches SQLite as a file path.
    if (location.isEmpty())
        return {nullptr, {ArchiveFailure::NoLocation, {}}};
    // createFolder is not passed on here: it concerns only an archive kept in a file.
    if (isServer(location))
        return openPostgresArchive(location, access);
    return openSqliteArchive(location, access, createFolder);
}
