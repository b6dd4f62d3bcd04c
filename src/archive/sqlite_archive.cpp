#include "archive/sqlite_archive.h"

#include "archive/archive_schema.h"
#include "archive/sql_archive.h"
#include "files/file_system_path.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The archive file as the system names it. Every look at it goes by these
// paths, not by Qt's file names, so that a name that is not UTF-8 is the file
// it names (file_system_path.h).
struct ArchiveFile {
    std::filesystem::path file;     // absolute
    std::filesystem::path folder;   // the file's
    std::filesystem::path log() const { return std::filesystem::path(file).concat("-wal"); }
};

ArchiveFile archiveFileOf(const QString& location)
{
    std::error_code error;
    const std::filesystem::path given = toFileSystemPath(location);
    std::filesystem::path file = given.empty() ? given : std::filesystem::absolute(given, error);
    if (error)
        file = given;
    return {file, file.parent_path()};
}

bool isThere(const std::filesystem::path& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

// Whether this user may write `path`.
bool mayWrite(const std::filesystem::path& path)
{
#ifdef Q_OS_UNIX
    return ::access(path.c_str(), W_OK) == 0;
#else
    return QFileInfo(fromFileSystemPath(path)).isWritable();
#endif
}

// The file as an SQLite URI of its bytes. A plain name goes to SQLite as
// UTF-8 of Qt's text, which a name that is not UTF-8 does not survive; each
// byte of a URI's path that is not plain is written %XX and arrives as it is.
QString sqliteUri(const std::filesystem::path& file, bool immutable)
{
#ifdef Q_OS_WIN
    std::string bytes = toPathBytes(fromFileSystemPath(file));
    std::replace(bytes.begin(), bytes.end(), '\\', '/');
    if (bytes.size() > 1 && bytes[1] == ':')
        bytes.insert(0, "/");
#else
    const std::string& bytes = file.native();
#endif
    static const char kHex[] = "0123456789ABCDEF";
    QString uri = QStringLiteral("file://");
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
                           || byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (plain)
            uri += QLatin1Char(char(byte));
        else {
            uri += QLatin1Char('%');
            uri += QLatin1Char(kHex[byte >> 4]);
            uri += QLatin1Char(kHex[byte & 0xF]);
        }
    }
    if (immutable)
        uri += QStringLiteral("?immutable=1");
    return uri;
}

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
void configure(QSqlDatabase db, const ArchiveFile& file, bool readOnly, bool immutable)
{
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(kArchiveBusyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setDatabaseName(sqliteUri(file.file, immutable));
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
ArchiveError inspectExistingFile(const ArchiveFile& archive)
{
    std::ifstream file(archive.file, std::ios::binary);
    if (!file)
        return {ArchiveFailure::CannotOpen, QString::fromLocal8Bit(std::strerror(errno))};
    QByteArray header(100, '\0');
    file.read(header.data(), header.size());
    header.truncate(qsizetype(file.gcount()));
    file.close();
    if (header.isEmpty())
        return {};                                          // an empty file is an empty database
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
    if (bigEndian(24) == bigEndian(92) && pageCount > 0 && !isThere(archive.log())) {
        const qint64 bytesPerPage = pageSize == 1 ? 65536 : pageSize;
        std::error_code error;
        const auto size = std::filesystem::file_size(archive.file, error);
        if (!error && qint64(size) < pageCount * bytesPerPage)
            return {ArchiveFailure::Damaged, QStringLiteral("the file is shorter than its header says")};
    }
    // The versions are read through SQLite: in write-ahead mode the newest ones
    // may still be in the log rather than in the file's header.
    SqlConnection connection(QStringLiteral("QSQLITE"));
    QSqlDatabase db = connection.db();
    configure(db, archive, true, !mayWrite(archive.folder));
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
    SqliteArchive(const QString& path, const ArchiveFile& file, bool readOnly, bool immutable)
        : SqlArchive(ArchiveEngine::Sqlite, path, QStringLiteral("QSQLITE"))
    {
        configure(db(), file, readOnly, immutable);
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
    const ArchiveFile file = archiveFileOf(path);
    const bool fileExists = isThere(file.file);
    if (fileExists) {
        std::error_code error;
        if (std::filesystem::is_directory(file.file, error)) {
            opened.error = {ArchiveFailure::NotAnArchive, {}};
            return opened;
        }
        if ((opened.error = inspectExistingFile(file)))
            return opened;
    } else if (access == ArchiveAccess::Read) {
        return opened;   // nothing archived yet
    } else if (!isThere(file.folder)) {
        std::error_code error;
        if (!createFolder || file.folder.empty()
            || (!std::filesystem::create_directories(file.folder, error) && !isThere(file.folder))) {
            opened.error = {ArchiveFailure::FolderMissing, {}};
            return opened;
        }
    }
    // The write-ahead log lives beside the file: writing needs the folder too.
    const bool folderWritable = mayWrite(file.folder);
    const bool writable = folderWritable && (!fileExists || mayWrite(file.file));
    if (!writable && access == ArchiveAccess::Write) {
        opened.error = {ArchiveFailure::ReadOnly, {}};
        return opened;
    }
    const bool readOnly = !writable;
    const bool immutable = readOnly && !folderWritable && !isThere(file.log());
    auto archive = std::make_unique<SqliteArchive>(path, file, readOnly, immutable);
    if (!(opened.error = archive->open(readOnly)))
        opened.archive = std::move(archive);
    return opened;
}
