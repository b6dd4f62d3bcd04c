#include "archive/sqlite_archive.h"

#include "archive/archive_schema.h"
#include "archive/private_files.h"
#include "archive/sql_archive.h"
#include "files/file_system_path.h"
#include "files/regular_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace {

// SQLite's primary result codes that mean something to a user.
enum SqliteCode {
    kBusy = 5,
    kLocked = 6,
    kReadOnly = 8,
    kIoError = 10,
    kCorrupt = 11,
    kFull = 13,
    kCantOpen = 14,
    kNotADatabase = 26
};

// SQLite calls some writes on a full disk I/O errors (growing the log's index,
// which even a reader does): with less than this left, the disk is full.
constexpr qint64 kFullDiskBytes = 1 << 20;

bool diskIsFull(const QString& path)
{
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < kFullDiskBytes;
}

// What Qt SQL's report of an error on the archive at `path` means.
ArchiveError errorOf(const QSqlError& error, const QString& path)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    ArchiveError result{ArchiveFailure::Failed, error.databaseText()};
    switch (code) {
    case kBusy:
    case kLocked:
        result.failure = ArchiveFailure::Busy;
        break;
    case kReadOnly:
        result.failure = ArchiveFailure::ReadOnly;
        break;
    case kCorrupt:
    case kNotADatabase:
        result.failure = ArchiveFailure::Damaged;
        break;
    case kFull:
        result.failure = ArchiveFailure::DiskFull;
        break;
    case kCantOpen:
        result.failure = ArchiveFailure::CannotOpen;
        break;
    case kIoError:
        // Its words ("disk I/O error") would send the user after a failing disk.
        if (diskIsFull(path))
            return {ArchiveFailure::DiskFull, {}};
        break;
    default:
        break;
    }
    if (result.detail.isEmpty())
        result.detail = error.text();
    return result;
}

// How a connection opens the file.
enum class Access {
    Write,
    // Reading a file this user may also write: SQLite makes the log and its
    // index beside it when they are missing, as for a writer.
    Read,
    // Reading a file this user may not write, without a log beside it: read as
    // it is, nothing locked and nothing made. (A log made here would take the
    // file's mode and owner, and even the file's owner could no longer write
    // it once the file is made writable again.)
    ReadUnchanged,
    // The same with a log beside it: read through the log's index, which is
    // opened read-only and never made.
    ReadBesideLog,
};

// The way to read `path` for a user who may (or may not) write it and its folder.
Access readingAccess(const QString& path, bool mayWrite)
{
    if (mayWrite)
        return Access::Read;
    return QFileInfo::exists(path + QStringLiteral("-wal")) ? Access::ReadBesideLog : Access::ReadUnchanged;
}

bool mayWrite(const QString& path)
{
    const QFileInfo info(path);
    return QFileInfo(info.absolutePath()).isWritable() && (!info.exists() || info.isWritable());
}

// Sets a new QSQLITE connection up for the file at `path`.
void configure(QSqlDatabase db, const QString& path, Access access)
{
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kArchiveBusyTimeoutMs);
    if (access != Access::Write)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    if (access == Access::ReadUnchanged || access == Access::ReadBesideLog) {
        options += QStringLiteral(";QSQLITE_OPEN_URI");
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
            + (access == Access::ReadUnchanged ? QStringLiteral("?immutable=1") : QStringLiteral("?readonly_shm=1")));
    } else {
        db.setDatabaseName(path);
    }
    db.setConnectOptions(options);
}

// What `path` is when it is something other than a regular file, looked at
// without opening it (a FIFO holds open() for ever): "X is a FIFO (named
// pipe)"; empty for a regular file or nothing at all.
QString notAFile(const QString& path)
{
    QString kind;
    switch (zepa::nonRegularKind(toFileSystemPath(path))) {
    case zepa::FileReadFailure::None:
        return {};
    case zepa::FileReadFailure::Folder:
        kind = QStringLiteral("a folder");
        break;
    case zepa::FileReadFailure::Fifo:
        kind = QStringLiteral("a FIFO (named pipe)");
        break;
    case zepa::FileReadFailure::Device:
        kind = QStringLiteral("a device");
        break;
    case zepa::FileReadFailure::Socket:
        kind = QStringLiteral("a socket");
        break;
    default:
        kind = QStringLiteral("something else");
        break;
    }
    const QString shape =
        QFileInfo(path).isSymLink() ? QStringLiteral("%1 is a link to %2") : QStringLiteral("%1 is %2");
    return shape.arg(QDir::toNativeSeparators(path), kind);
}

// Runs one statement on a connection of the file's first look.
bool run(QSqlQuery& query, const QString& statement, const QString& path, ArchiveError& error)
{
    if (!query.exec(statement)) {
        error = errorOf(query.lastError(), path);
        return false;
    }
    return true;
}

// What an existing file is, found without changing a byte of it.
ArchiveError inspectExistingFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ArchiveFailure::CannotOpen, file.errorString()};
    if (file.size() == 0)
        return {};   // an empty file is an empty database
    const QByteArray header = file.read(100);
    file.close();
    static const char kSqliteMagic[] = "SQLite format 3";   // and its terminating NUL
    if (header.size() < 100 || std::memcmp(header.constData(), kSqliteMagic, sizeof kSqliteMagic) != 0)
        return {ArchiveFailure::NotAnArchive, {}};

    const auto bigEndian = [&](int at) {
        return qint64(quint8(header[at])) << 24 | qint64(quint8(header[at + 1])) << 16
               | qint64(quint8(header[at + 2])) << 8 | qint64(quint8(header[at + 3]));
    };
    // The header's page count holds when its change counter matches the one it
    // was written with; a file shorter than that was cut off. While a write-ahead
    // log exists a checkpoint may be growing the file, so only a file at rest is measured.
    const qint64 pageSize = quint8(header[16]) << 8 | quint8(header[17]);
    const qint64 pageCount = bigEndian(28);
    if (bigEndian(24) == bigEndian(92) && pageCount > 0 && !QFileInfo::exists(path + QStringLiteral("-wal"))) {
        const qint64 bytesPerPage = pageSize == 1 ? 65536 : pageSize;
        if (QFileInfo(path).size() < pageCount * bytesPerPage)
            return {ArchiveFailure::Damaged, QStringLiteral("the file is shorter than its header says")};
    }
    // The versions are read through SQLite: in write-ahead mode the newest ones
    // may still be in the log rather than in the file's header.
    SqlConnection connection(QStringLiteral("QSQLITE"));
    QSqlDatabase db = connection.db();
    configure(db, path, readingAccess(path, mayWrite(path)));
    if (!db.open())
        return errorOf(db.lastError(), path);
    // One statement, so one snapshot: read one by one, the three could straddle
    // another program's commit of the tables and say "someone else's file".
    QSqlQuery query(db);
    ArchiveError error;
    if (!run(query,
             QStringLiteral("SELECT (SELECT application_id FROM pragma_application_id),"
                            " (SELECT user_version FROM pragma_user_version),"
                            " (SELECT count(*) FROM sqlite_master)"),
             path, error))
        return error;
    if (!query.next())
        return errorOf(query.lastError(), path);
    const qint64 applicationId = query.value(0).toLongLong();
    const qint64 userVersion = query.value(1).toLongLong();
    const qint64 objects = query.value(2).toLongLong();
    query.finish();
    if (applicationId != kArchiveApplicationId) {
        // Another program's database, unless it is one with nothing in it yet.
        if (objects != 0 || userVersion != 0)
            return {ArchiveFailure::NotAnArchive, {}};
        return {};
    }
    if (userVersion > kArchiveSchemaVersion)
        return {ArchiveFailure::NewerSchema, QString::number(userVersion)};
    return {};
}

class SqliteArchive final : public SqlArchive {
public:
    SqliteArchive(const QString& path, Access access)
        : SqlArchive(ArchiveEngine::Sqlite, path, QStringLiteral("QSQLITE"))
    {
        configure(db(), path, access);
    }

    ArchiveError open(bool readOnly)
    {
        QSqlDatabase connection = db();
        if (!connection.open())
            return errorOf(connection.lastError());
        ArchiveError error;
        QSqlQuery query(connection);
        if (!readOnly && (error = switchToWriteAheadLog()))
            return error;
        if (!run(query, QStringLiteral("PRAGMA synchronous = FULL"), {}, error)
            || !run(query, QStringLiteral("PRAGMA foreign_keys = ON"), {}, error))
            return error;
        return readOnly ? checkVersionForReading() : migrate();
    }

    ArchiveError checkIntegrity(ArchiveCheck depth) override
    {
        QSqlQuery query(db());
        query.setForwardOnly(true);
        ArchiveError error;
        if (!run(query,
                 depth == ArchiveCheck::Full ? QStringLiteral("PRAGMA integrity_check")
                                             : QStringLiteral("PRAGMA quick_check"),
                 {}, error))
            return error;
        QStringList findings;
        while (query.next())
            findings << query.value(0).toString();
        if (query.lastError().isValid()) {
            // The check may stop at damage it cannot read past, after its findings.
            ArchiveError stopped = errorOf(query.lastError());
            if (stopped.failure == ArchiveFailure::Damaged && !findings.isEmpty())
                stopped.detail = findings.join(QLatin1Char('\n')) + QLatin1Char('\n') + stopped.detail;
            return stopped;
        }
        if (findings == QStringList{QStringLiteral("ok")})
            return {};
        return {ArchiveFailure::Damaged, findings.join(QLatin1Char('\n'))};
    }

protected:
    ArchiveError errorOf(const QSqlError& error) const override { return ::errorOf(error, location()); }

    // IMMEDIATE takes the write lock first, so a second writer waits here
    // (busy timeout) instead of failing on its first write.
    bool beginWriting(ArchiveError& error) override
    {
        QSqlQuery query(db());
        return run(query, QStringLiteral("BEGIN IMMEDIATE"), {}, error);
    }

    bool beginSchemaChange(ArchiveError& error) override { return beginWriting(error); }

    std::optional<int> schemaVersion(ArchiveError& error) override
    {
        const std::optional<qint64> version = singleNumber(QStringLiteral("PRAGMA user_version"), error);
        return version ? std::optional<int>(int(*version)) : std::nullopt;
    }

    bool setSchemaVersion(int version, ArchiveError& error) override
    {
        // PRAGMA takes no bound values; both numbers are the program's own.
        QSqlQuery query(db());
        return run(query, QStringLiteral("PRAGMA application_id = %1").arg(kArchiveApplicationId), {}, error)
               && run(query, QStringLiteral("PRAGMA user_version = %1").arg(version), {}, error);
    }

private:
    // A new file's switch to the write-ahead log reads its first page, then
    // writes it. Two programs doing that at once each find the other's lock
    // half-way; SQLite answers "busy" at once, since its own wait could never end.
    // One of them backs off and tries again, for as long as any writer waits.
    ArchiveError switchToWriteAheadLog()
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            ArchiveError error;
            QSqlQuery query(db());
            if (run(query, QStringLiteral("PRAGMA journal_mode = WAL"), {}, error)) {
                if (query.next() && query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
                    return {};
                return {ArchiveFailure::Failed, QStringLiteral("the write-ahead log cannot be used here")};
            }
            if (error.failure != ArchiveFailure::Busy || waited.elapsed() >= kArchiveBusyTimeoutMs)
                return error;
            QThread::msleep(kRetryPauseMs);
        }
    }

    static constexpr unsigned long kRetryPauseMs = 20;
};

}   // namespace

OpenedArchive openSqliteArchive(const QString& path, ArchiveAccess access, bool createFolder)
{
    OpenedArchive opened;
    const QFileInfo info(path);
    // Before anything opens it or the files SQLite keeps beside it.
    for (const QString& file :
         {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")}) {
        if (file == path && info.isDir())
            continue;   // said below: not an archive
        if (const QString what = notAFile(file); !what.isEmpty()) {
            opened.error = {ArchiveFailure::NotAFile, what};
            return opened;
        }
    }
    if (info.exists()) {
        if (info.isDir()) {
            opened.error = {ArchiveFailure::NotAnArchive, {}};
            return opened;
        }
        if ((opened.error = inspectExistingFile(path)))
            return opened;
    } else if (access == ArchiveAccess::Read) {
        return opened;   // nothing archived yet
    } else if (!QFileInfo(info.absolutePath()).isDir()) {
        // Only the user's data folder is made; a folder the user named is not.
        const QString why = createFolder ? makePrivateFolder(info.absolutePath()) : folderObstacle(info.absolutePath());
        if (!why.isEmpty() || !createFolder) {
            opened.error = {why.isEmpty() ? ArchiveFailure::FolderMissing : ArchiveFailure::FolderNotMade, why};
            return opened;
        }
    }
    // The write-ahead log lives beside the file: writing needs the folder too.
    const bool writable = mayWrite(path);
    if (!writable && access == ArchiveAccess::Write) {
        opened.error = {ArchiveFailure::ReadOnly, {}};
        return opened;
    }
    // A new archive is its user's alone; SQLite gives its log the same mode.
    if (!info.exists() && !createPrivateFile(path)) {
        opened.error = {ArchiveFailure::CannotOpen, {}};
        return opened;
    }
    auto archive = std::make_unique<SqliteArchive>(path, writable ? Access::Write : readingAccess(path, false));
    if (!(opened.error = archive->open(!writable)))
        opened.archive = std::move(archive);
    return opened;
}
