#include "archive_store/sqlite_archive.h"

#include "archive_store/archive_schema.h"
#include "archive_store/private_files.h"
#include "archive_store/sql_archive.h"
#include "files/file_system_path.h"
#include "files/regular_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The archive file as the system names it. Every look at it goes by these
// paths, not by Qt's file names, so that a name that is not UTF-8 is the file
// it names (file_system_path.h).
struct ArchiveFile {
    std::filesystem::path file;     // absolute
    std::filesystem::path folder;   // the file's
    std::filesystem::path log() const { return beside("-wal"); }
    std::filesystem::path beside(const char* suffix) const { return std::filesystem::path(file).concat(suffix); }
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
QString sqliteUri(const std::filesystem::path& file, const QString& query)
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
    if (!query.isEmpty())
        uri += QLatin1Char('?') + query;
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

// Whether this user may write the archive: the file, and its folder for the log.
bool mayWriteArchive(const ArchiveFile& file)
{
    return mayWrite(file.folder) && (!isThere(file.file) || mayWrite(file.file));
}

// The way to read `file` for a user who may (or may not) write it and its folder.
Access readingAccess(const ArchiveFile& file, bool userMayWrite)
{
    if (userMayWrite)
        return Access::Read;
    return isThere(file.log()) ? Access::ReadBesideLog : Access::ReadUnchanged;
}

// Sets a new QSQLITE connection up for the archive file.
void configure(QSqlDatabase db, const ArchiveFile& file, Access access)
{
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(kArchiveBusyTimeoutMs);
    if (access != Access::Write)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    const QString query = access == Access::ReadUnchanged   ? QStringLiteral("immutable=1")
                          : access == Access::ReadBesideLog ? QStringLiteral("readonly_shm=1")
                                                            : QString();
    db.setDatabaseName(sqliteUri(file.file, query));
    db.setConnectOptions(options);
}

// What `path` is when it is something other than a regular file, looked at
// without opening it (a FIFO holds open() for ever): "X is a FIFO (named
// pipe)"; empty for a regular file or nothing at all.
QString notAFile(const std::filesystem::path& path)
{
    QString kind;
    switch (zepa::nonRegularKind(path)) {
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
    std::error_code error;
    const QString shape =
        std::filesystem::is_symlink(path, error) ? QStringLiteral("%1 is a link to %2") : QStringLiteral("%1 is %2");
    return shape.arg(QDir::toNativeSeparators(fromFileSystemPath(path)), kind);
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

// The versions and the owner's mark, read through SQLite: in write-ahead mode
// the newest ones may still be in the log rather than in the file's header.
ArchiveError inspectThroughSqlite(const ArchiveFile& archive)
{
    SqlConnection connection(QStringLiteral("QSQLITE"));
    QSqlDatabase db = connection.db();
    const QString path = fromFileSystemPath(archive.file);
    configure(db, archive, readingAccess(archive, mayWriteArchive(archive)));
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
    if (userVersion > kArchiveSchemaVersion) {
        // Decided here, on the read-only connection, before anything may write.
        return newerSchemaUse(
            db, ArchiveEngine::Sqlite, [&](const QSqlError& e) { return errorOf(e, path); }, int(userVersion));
    }
    return {};
}

// The archive files this process has connections on. A descriptor opened on
// such a file and closed again drops every lock the process holds on it (the
// system keeps record locks per process, not per descriptor): another program
// closing the file would then think itself the last and take the log away
// from under the connection. Such a file is only read through SQLite, which
// keeps its own descriptors for as long as a lock needs them.
class FilesInUse {
public:
    static FilesInUse& here()
    {
        static FilesInUse files;
        return files;
    }
    void add(const std::filesystem::path& file)
    {
        std::lock_guard lock(mutex_);
        ++counts_[keyOf(file)];
    }
    void remove(const std::filesystem::path& file)
    {
        std::lock_guard lock(mutex_);
        if (const auto it = counts_.find(keyOf(file)); it != counts_.end() && --it->second == 0)
            counts_.erase(it);
    }
    // Runs `read` unless the file is in use; false when it is. No connection
    // takes its locks meanwhile: one is counted before it opens.
    template <class Read>
    bool whileNotInUse(const std::filesystem::path& file, Read&& read)
    {
        std::lock_guard lock(mutex_);
        if (counts_.count(keyOf(file)) != 0)
            return false;
        read();
        return true;
    }

private:
    // The file itself, whatever name or link reaches it.
    static std::string keyOf(const std::filesystem::path& file)
    {
#ifdef Q_OS_UNIX
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0)
            return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
#endif
        return file.string();
    }

    std::mutex mutex_;
    std::map<std::string, int> counts_;
};

// What an existing file is, found without changing a byte of it.
ArchiveError inspectExistingFile(const ArchiveFile& archive)
{
    QByteArray header(100, '\0');
    ArchiveError openError;
    const bool read = FilesInUse::here().whileNotInUse(archive.file, [&] {
        std::ifstream file(archive.file, std::ios::binary);
        if (!file) {
            openError = {ArchiveFailure::CannotOpen, QString::fromLocal8Bit(std::strerror(errno))};
            return;
        }
        file.read(header.data(), header.size());
        header.truncate(qsizetype(file.gcount()));
    });
    if (!read)
        return inspectThroughSqlite(archive);   // its first look found an archive already
    if (openError)
        return openError;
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
    return inspectThroughSqlite(archive);
}

class SqliteArchive final : public SqlArchive {
public:
    SqliteArchive(const QString& path, const ArchiveFile& file, Access access)
        : SqlArchive(ArchiveEngine::Sqlite, path, QStringLiteral("QSQLITE")), file_(file.file)
    {
        configure(db(), file, access);
        FilesInUse::here().add(file_);
    }
    ~SqliteArchive() override { FilesInUse::here().remove(file_); }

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
    QString writingBegin() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

    // The write lock BEGIN IMMEDIATE took is the schema's too.
    bool lockSchema(ArchiveError&) override { return true; }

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

    std::filesystem::path file_;
};

}   // namespace

OpenedArchive openSqliteArchive(const QString& path, ArchiveAccess access, bool createFolder)
{
    OpenedArchive opened;
    const ArchiveFile file = archiveFileOf(path);
    std::error_code error;
    const bool isFolder = std::filesystem::is_directory(file.file, error);
    // Before anything opens it or the files SQLite keeps beside it.
    for (const std::filesystem::path& each : {file.file, file.log(), file.beside("-shm"), file.beside("-journal")}) {
        if (each == file.file && isFolder)
            continue;   // said below: not an archive
        if (const QString what = notAFile(each); !what.isEmpty()) {
            opened.error = {ArchiveFailure::NotAFile, what};
            return opened;
        }
    }
    const bool fileExists = isThere(file.file);
    if (fileExists) {
        if (isFolder) {
            opened.error = {ArchiveFailure::NotAnArchive, {}};
            return opened;
        }
        if ((opened.error = inspectExistingFile(file)))
            return opened;
    } else if (access == ArchiveAccess::Read) {
        return opened;   // nothing archived yet
    } else if (!std::filesystem::is_directory(file.folder, error)) {
        // Only the user's data folder is made; a folder the user named is not.
        const QString folder = fromFileSystemPath(file.folder);
        const QString why = createFolder ? makePrivateFolder(folder) : folderObstacle(folder);
        if (!why.isEmpty() || !createFolder) {
            opened.error = {why.isEmpty() ? ArchiveFailure::FolderMissing : ArchiveFailure::FolderNotMade, why};
            return opened;
        }
    }
    // The write-ahead log lives beside the file: writing needs the folder too.
    const bool writable = mayWriteArchive(file);
    if (!writable && access == ArchiveAccess::Write) {
        opened.error = {ArchiveFailure::ReadOnly, {}};
        return opened;
    }
    // A new archive is its user's alone; SQLite gives its log the same mode.
    if (!fileExists && !createPrivateFile(fromFileSystemPath(file.file))) {
        opened.error = {ArchiveFailure::CannotOpen, {}};
        return opened;
    }
    auto archive = std::make_unique<SqliteArchive>(path, file, writable ? Access::Write : readingAccess(file, false));
    if (!(opened.error = archive->open(!writable)))
        opened.archive = std::move(archive);
    return opened;
}
