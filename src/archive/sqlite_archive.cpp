#include "archive/sqlite_archive.h"

#include "archive/archive_schema.h"
#include "archive/sql_archive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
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

ArchiveError errorOf(const QSqlError& error)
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
    default:
        break;
    }
    if (result.detail.isEmpty())
        result.detail = error.text();
    return result;
}

// Sets a new QSQLITE connection up for the file at `path`. `immutable`: read a
// file in a folder that may not be written, where SQLite cannot make the
// write-ahead log's index beside it; nobody writes it then.
void configure(QSqlDatabase db, const QString& path, bool readOnly, bool immutable)
{
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kArchiveBusyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    if (immutable) {
        options += QStringLiteral(";QSQLITE_OPEN_URI");
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
    } else {
        db.setDatabaseName(path);
    }
    db.setConnectOptions(options);
}

// Runs one statement on a connection of the file's first look.
bool run(QSqlQuery& query, const QString& statement, ArchiveError& error)
{
    if (!query.exec(statement)) {
        error = errorOf(query.lastError());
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
    configure(db, path, true, !QFileInfo(QFileInfo(path).absolutePath()).isWritable());
    if (!db.open())
        return errorOf(db.lastError());
    // One statement, so one snapshot: read one by one, the three could straddle
    // another program's commit of the tables and say "someone else's file".
    QSqlQuery query(db);
    ArchiveError error;
    if (!run(query,
             QStringLiteral("SELECT (SELECT application_id FROM pragma_application_id),"
                            " (SELECT user_version FROM pragma_user_version),"
                            " (SELECT count(*) FROM sqlite_master)"),
             error))
        return error;
    if (!query.next())
        return errorOf(query.lastError());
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
    if (userVersion > kArchiveSchemaVersion) {
        // Decided here, on the read-only connection, before anything may write.
        return newerSchemaUse(db, ArchiveEngine::Sqlite, errorOf, int(userVersion));
    }
    return {};
}

class SqliteArchive final : public SqlArchive {
public:
    SqliteArchive(const QString& path, bool readOnly, bool immutable)
        : SqlArchive(ArchiveEngine::Sqlite, path, QStringLiteral("QSQLITE"))
    {
        configure(db(), path, readOnly, immutable);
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

protected:
    ArchiveError errorOf(const QSqlError& error) const override { return ::errorOf(error); }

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
    if (info.exists()) {
        if (info.isDir()) {
            opened.error = {ArchiveFailure::NotAnArchive, {}};
            return opened;
        }
        if ((opened.error = inspectExistingFile(path)))
            return opened;
    } else if (access == ArchiveAccess::Read) {
        return opened;   // nothing archived yet
    } else if (!info.absoluteDir().exists()) {
        if (!createFolder || !QDir().mkpath(info.absolutePath())) {
            opened.error = {ArchiveFailure::FolderMissing, {}};
            return opened;
        }
    }
    // The write-ahead log lives beside the file: writing needs the folder too.
    const bool writable = QFileInfo(info.absolutePath()).isWritable() && (!info.exists() || info.isWritable());
    if (!writable && access == ArchiveAccess::Write) {
        opened.error = {ArchiveFailure::ReadOnly, {}};
        return opened;
    }
    const bool readOnly = !writable;
    const bool immutable =
        readOnly && !QFileInfo(info.absolutePath()).isWritable() && !QFileInfo::exists(path + QStringLiteral("-wal"));
    auto archive = std::make_unique<SqliteArchive>(path, readOnly, immutable);
    if (!(opened.error = archive->open(readOnly)))
        opened.archive = std::move(archive);
    return opened;
}
