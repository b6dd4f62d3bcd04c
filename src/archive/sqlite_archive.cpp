#include "archive/sqlite_archive.h"

#include "archive/archive_schema.h"
#include "archive/test_queries.h"

#include <QAtomicInteger>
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
#include <map>

namespace {

// SQLite's primary result codes that mean something to a user.
enum SqliteCode { kBusy = 5, kLocked = 6, kReadOnly = 8, kIoError = 10, kCorrupt = 11, kFull = 13,
                  kCantOpen = 14, kNotADatabase = 26 };

ArchiveError errorOf(const QSqlError& error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    ArchiveError result{ArchiveFailure::Failed, error.databaseText()};
    switch (code) {
    case kBusy:
    case kLocked: result.failure = ArchiveFailure::Busy; break;
    case kReadOnly: result.failure = ArchiveFailure::ReadOnly; break;
    case kCorrupt:
    case kNotADatabase: result.failure = ArchiveFailure::Damaged; break;
    case kFull: result.failure = ArchiveFailure::DiskFull; break;
    case kCantOpen: result.failure = ArchiveFailure::CannotOpen; break;
    case kIoError:
    default: break;
    }
    if (result.detail.isEmpty())
        result.detail = error.text();
    return result;
}

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("zepa-archive-%1").arg(counter.fetchAndAddRelaxed(1));
}

// A named connection closed and forgotten when this goes.
class Connection {
public:
    // `immutable`: read a file in a folder that may not be written, where SQLite
    // cannot make the write-ahead log's index beside it; nobody writes it then.
    Connection(const QString& path, bool readOnly, bool immutable = false) : name_(nextConnectionName())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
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
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

// Runs one statement with its values bound; false and `error` set when it fails.
bool run(QSqlQuery& query, const QString& statement, const QVariantList& values, ArchiveError& error)
{
    if (!query.prepare(statement)) {
        error = errorOf(query.lastError());
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        error = errorOf(query.lastError());
        return false;
    }
    return true;
}

std::optional<qint64> singleNumber(const QSqlDatabase& db, const QString& statement, ArchiveError& error)
{
    QSqlQuery query(db);
    if (!run(query, statement, {}, error))
        return std::nullopt;
    if (!query.next()) {
        error = {ArchiveFailure::Failed, query.lastError().text()};
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

QByteArray digestBytes(const zepa::Sha256Digest& digest)
{
    return QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
}

QString text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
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
        return qint64(quint8(header[at])) << 24 | qint64(quint8(header[at + 1])) << 16 |
               qint64(quint8(header[at + 2])) << 8 | qint64(quint8(header[at + 3]));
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
    Connection connection(path, true, !QFileInfo(QFileInfo(path).absolutePath()).isWritable());
    QSqlDatabase db = connection.db();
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
             {}, error))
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
    if (userVersion > kArchiveSchemaVersion)
        return {ArchiveFailure::NewerSchema, QString::number(userVersion)};
    return {};
}

class SqliteArchive final : public ResultsArchive {
public:
    SqliteArchive(const QString& path, bool readOnly, bool immutable)
        : path_(path), connection_(path, readOnly, immutable)
    {
    }

    ArchiveError open(bool readOnly)
    {
        QSqlDatabase db = connection_.db();
        if (!db.open())
            return errorOf(db.lastError());
        ArchiveError error;
        QSqlQuery query(db);
        if (!readOnly && (error = switchToWriteAheadLog()))
            return error;
        if (!run(query, QStringLiteral("PRAGMA synchronous = FULL"), {}, error) ||
            !run(query, QStringLiteral("PRAGMA foreign_keys = ON"), {}, error))
            return error;
        return readOnly ? checkVersionForReading() : migrate();
    }

    QString location() const override { return path_; }

    StoreOutcome store(const zepa::UploadIdentity& identity, const zepa::UploadContent& content) override
    {
        StoreOutcome outcome;
        QSqlDatabase db = connection_.db();
        QSqlQuery query(db);
        // IMMEDIATE takes the write lock first, so a second writer waits here
        // (busy timeout) instead of failing on its first write.
        if (!run(query, QStringLiteral("BEGIN IMMEDIATE"), {}, outcome.error))
            return outcome;
        const QByteArray hash = digestBytes(content.contentHash);
        const QString lot = text(identity.lot);
        if (!run(query, QStringLiteral("SELECT id FROM uploads WHERE lot = ? AND content_sha256 = ?"), {lot, hash},
                 outcome.error))
            return rolledBack(outcome);
        if (query.next()) {
            outcome.id = query.value(0).toLongLong();
            outcome.alreadyArchived = true;
            query.finish();
            rollBack();
            return outcome;
        }
        query.finish();
        if (!run(query,
                 QStringLiteral("INSERT INTO uploads (lot, operator, station, source, taken_at, program_version,"
                                " reference, test_count, pass_count, fail_count, empty_count, error_count,"
                                " content_sha256) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {lot, text(identity.operatorName), text(identity.station), text(identity.source),
                  qint64(identity.takenAt), text(identity.programVersion), text(identity.reference),
                  int(content.tests.size()), content.counts.pass, content.counts.fail, content.counts.empty,
                  content.counts.error, hash},
                 outcome.error))
            return rolledBack(outcome);
        outcome.id = query.lastInsertId().toLongLong();

        QSqlQuery testQuery(db);
        QSqlQuery findingQuery(db);
        if (!testQuery.prepare(QStringLiteral(
                "INSERT INTO tests (upload_id, slot, record, pin_count, verdict) VALUES (?, ?, ?, ?, ?)")) ||
            !findingQuery.prepare(QStringLiteral(
                "INSERT INTO test_findings (upload_id, slot, kind, count) VALUES (?, ?, ?, ?)"))) {
            outcome.error = errorOf(testQuery.lastError().isValid() ? testQuery.lastError() : findingQuery.lastError());
            return rolledBack(outcome);
        }
        for (const zepa::ArchivedTest& test : content.tests) {
            const char* verdict = zepa::verdictName(test.verdict);
            testQuery.bindValue(0, qint64(outcome.id));
            testQuery.bindValue(1, test.slot);
            testQuery.bindValue(2, QByteArray(reinterpret_cast<const char*>(test.record.data()),
                                              qsizetype(test.record.size())));
            testQuery.bindValue(3, test.pinCount);
            testQuery.bindValue(4, *verdict ? QVariant(QString::fromLatin1(verdict)) : QVariant(QMetaType(QMetaType::QString)));
            if (!testQuery.exec()) {
                outcome.error = errorOf(testQuery.lastError());
                return rolledBack(outcome);
            }
            std::map<std::string, int> kinds;
            for (const std::string& kind : test.findingKinds)
                ++kinds[kind];
            for (const auto& [kind, count] : kinds) {
                findingQuery.bindValue(0, qint64(outcome.id));
                findingQuery.bindValue(1, test.slot);
                findingQuery.bindValue(2, text(kind));
                findingQuery.bindValue(3, count);
                if (!findingQuery.exec()) {
                    outcome.error = errorOf(findingQuery.lastError());
                    return rolledBack(outcome);
                }
            }
        }
        testQuery.finish();
        findingQuery.finish();
        if (!run(query, QStringLiteral("COMMIT"), {}, outcome.error))
            return rolledBack(outcome);
        return outcome;
    }

    ArchiveAnswer<std::vector<UploadSummary>> uploads(const UploadFilter& filter, int offset, int limit) override
    {
        ArchiveAnswer<std::vector<UploadSummary>> answer;
        QVariantList values;
        const QString where = whereClause(filter, values);
        values << limit << offset;
        QSqlQuery query(connection_.db());
        query.setForwardOnly(true);
        if (!run(query,
                 QStringLiteral("SELECT %1 FROM uploads%2 ORDER BY taken_at DESC, id DESC LIMIT ? OFFSET ?")
                     .arg(kSummaryColumns, where),
                 values, answer.error))
            return answer;
        while (query.next())
            answer.value.push_back(summaryOf(query));
        if (query.lastError().isValid())
            answer.error = errorOf(query.lastError());
        return answer;
    }

    ArchiveAnswer<int> uploadCount(const UploadFilter& filter) override
    {
        ArchiveAnswer<int> answer;
        QVariantList values;
        const QString where = whereClause(filter, values);
        QSqlQuery query(connection_.db());
        if (!run(query, QStringLiteral("SELECT count(*) FROM uploads%1").arg(where), values, answer.error))
            return answer;
        if (query.next())
            answer.value = query.value(0).toInt();
        else
            answer.error = errorOf(query.lastError());
        return answer;
    }

    ArchiveAnswer<ArchivedUpload> upload(std::int64_t id) override
    {
        ArchiveAnswer<ArchivedUpload> answer;
        QSqlQuery query(connection_.db());
        query.setForwardOnly(true);
        if (!run(query, QStringLiteral("SELECT %1 FROM uploads WHERE id = ?").arg(kSummaryColumns), {qint64(id)},
                 answer.error))
            return answer;
        if (!query.next()) {
            answer.error = query.lastError().isValid() ? errorOf(query.lastError())
                                                       : ArchiveError{ArchiveFailure::NotFound, {}};
            return answer;
        }
        answer.value.summary = summaryOf(query);
        if (!run(query, QStringLiteral("SELECT slot, record FROM tests WHERE upload_id = ? ORDER BY slot"),
                 {qint64(id)}, answer.error))
            return answer;
        std::vector<zepa::ArchivedTest> tests;
        while (query.next()) {
            const QByteArray record = query.value(1).toByteArray();
            if (record.size() != qsizetype(zepa::kRecordSize)) {
                answer.error = {ArchiveFailure::Damaged, QStringLiteral("a stored test is not 249 bytes long")};
                return answer;
            }
            zepa::ArchivedTest test;
            test.slot = query.value(0).toInt();
            std::memcpy(test.record.data(), record.constData(), zepa::kRecordSize);
            tests.push_back(test);
        }
        if (query.lastError().isValid()) {
            answer.error = errorOf(query.lastError());
            return answer;
        }
        answer.value.set = zepa::resultSetOf(tests);
        // An upload's trailing empty slots count too: the set had test_count slots.
        answer.value.set.count = std::uint8_t(std::min(answer.value.summary.tests, zepa::kRecordSlots));
        return answer;
    }

    ArchiveError setSerials(std::int64_t uploadId, const std::vector<SlotSerial>& serials) override
    {
        return storeSerials(connection_.db(), errorOf, uploadId, serials);
    }

    ArchiveAnswer<std::vector<StoredTest>> tests(const TestSelection& selection) override
    {
        return selectTests(connection_.db(), errorOf, selection);
    }

    ArchiveAnswer<std::vector<SerialUse>> serialUse(const QString& serial) override
    {
        return selectSerialUse(connection_.db(), errorOf, serial);
    }

private:
    static constexpr const char* kSummaryColumns =
        "id, taken_at, lot, operator, station, source, reference, program_version,"
        " test_count, pass_count, fail_count, empty_count, error_count";

    static UploadSummary summaryOf(const QSqlQuery& query)
    {
        UploadSummary summary;
        summary.id = query.value(0).toLongLong();
        summary.takenAt = query.value(1).toLongLong();
        summary.lot = query.value(2).toString();
        summary.operatorName = query.value(3).toString();
        summary.station = query.value(4).toString();
        summary.source = query.value(5).toString();
        summary.reference = query.value(6).toString();
        summary.programVersion = query.value(7).toString();
        summary.tests = query.value(8).toInt();
        summary.counts = {query.value(9).toInt(), query.value(10).toInt(), query.value(11).toInt(),
                          query.value(12).toInt()};
        return summary;
    }

    // Only fixed texts go into the statement; every value is bound.
    static QString whereClause(const UploadFilter& filter, QVariantList& values)
    {
        QStringList conditions;
        if (filter.lot) {
            conditions << QStringLiteral("lot = ?");
            values << *filter.lot;
        }
        if (filter.operatorName) {
            conditions << QStringLiteral("operator = ?");
            values << *filter.operatorName;
        }
        if (filter.station) {
            conditions << QStringLiteral("station = ?");
            values << *filter.station;
        }
        if (filter.since) {
            conditions << QStringLiteral("taken_at >= ?");
            values << qint64(*filter.since);
        }
        if (filter.before) {
            conditions << QStringLiteral("taken_at < ?");
            values << qint64(*filter.before);
        }
        if (filter.failedOnly)
            conditions << QStringLiteral("(fail_count > 0 OR error_count > 0)");
        return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }

    void rollBack()
    {
        QSqlQuery query(connection_.db());
        query.exec(QStringLiteral("ROLLBACK"));
    }

    StoreOutcome rolledBack(StoreOutcome outcome)
    {
        rollBack();
        outcome.id = 0;
        outcome.alreadyArchived = false;
        return outcome;
    }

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
            QSqlQuery query(connection_.db());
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

    ArchiveError checkVersionForReading()
    {
        ArchiveError error;
        const std::optional<qint64> version = singleNumber(connection_.db(), QStringLiteral("PRAGMA user_version"), error);
        if (!version)
            return error;
        if (*version > kArchiveSchemaVersion)
            return {ArchiveFailure::NewerSchema, QString::number(*version)};
        if (*version < kArchiveSchemaVersion)
            return {ArchiveFailure::Failed, QStringLiteral("the archive must first be opened for writing to update it")};
        return {};
    }

    // Brings the file to the current version in one transaction: the tables and
    // the version change together or not at all.
    ArchiveError migrate()
    {
        QSqlDatabase db = connection_.db();
        ArchiveError error;
        QSqlQuery query(db);
        std::optional<qint64> version = singleNumber(db, QStringLiteral("PRAGMA user_version"), error);
        if (!version)
            return error;
        if (*version == kArchiveSchemaVersion)
            return {};
        if (!run(query, QStringLiteral("BEGIN IMMEDIATE"), {}, error))
            return error;
        // Another program may have moved it on while we waited for the lock.
        version = singleNumber(db, QStringLiteral("PRAGMA user_version"), error);
        if (!version) {
            rollBack();
            return error;
        }
        if (*version > kArchiveSchemaVersion) {
            rollBack();
            return {ArchiveFailure::NewerSchema, QString::number(*version)};
        }
        const std::vector<QStringList>& steps = archiveMigrations();
        for (qint64 step = *version; step < kArchiveSchemaVersion; ++step) {
            for (const QString& statement : steps[std::size_t(step)]) {
                if (!run(query, statement, {}, error)) {
                    rollBack();
                    return error;
                }
            }
        }
        // PRAGMA takes no bound values; both numbers are the program's own constants.
        if (!run(query, QStringLiteral("PRAGMA application_id = %1").arg(kArchiveApplicationId), {}, error) ||
            !run(query, QStringLiteral("PRAGMA user_version = %1").arg(kArchiveSchemaVersion), {}, error) ||
            !run(query, QStringLiteral("COMMIT"), {}, error)) {
            rollBack();
            return error;
        }
        return {};
    }

    QString path_;
    Connection connection_;
};

}  // namespace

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
    const bool immutable = readOnly && !QFileInfo(info.absolutePath()).isWritable() &&
                           !QFileInfo::exists(path + QStringLiteral("-wal"));
    auto archive = std::make_unique<SqliteArchive>(path, readOnly, immutable);
    if (!(opened.error = archive->open(readOnly)))
        opened.archive = std::move(archive);
    return opened;
}
