#include "archive_store/postgres_archive.h"

#include "archive_store/libpq_library.h"
#include "archive_store/server_connection.h"
#include "archive_store/server_watchdog.h"
#include "archive_store/sql_archive.h"

#include <QRegularExpression>
#include <QSqlDriver>

namespace {

// The advisory lock's key for schema changes: "ZEPA" as a number.
constexpr qint64 kSchemaLockKey = kArchiveApplicationId;

bool mentions(const QString& text, const char* words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

// libpq's words as a message shows them: without the driver's "(SQLSTATE)"
// line, the statement's position ("LINE 1: ...", "^") or the "ERROR:" before them.
QString serverWords(const QString& text)
{
    static const QRegularExpression noise(QStringLiteral("^(LINE \\d+:.*|\\^|\\([0-9A-Z]*\\))$"));
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC|WARNING):\\s*"));
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.isEmpty() && !noise.match(line).hasMatch())
            lines << line.remove(severity);
    }
    return lines.join(QLatin1Char('\n'));
}

// The errors of a statement, by their SQLSTATE; a connection that broke on the
// way has none, only libpq's words. `writing`: the statement was part of a write.
ArchiveError statementErrorOf(const QSqlError& error, bool writing)
{
    const QString state = error.nativeErrorCode();
    const QString words = serverWords(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    ArchiveError result{ArchiveFailure::Failed, words};
    // 55P03: lock_timeout; 57014: statement_timeout (or a cancel); 25P03: an idle transaction's timeout.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))
        || state == QLatin1String("55P03") || state == QLatin1String("57014") || state == QLatin1String("25P03")
        || (state.isEmpty()
            && (mentions(words, "server closed the connection") || mentions(words, "no connection")
                || mentions(words, "connection to server") || mentions(words, "terminating connection"))))
        result.failure = ArchiveFailure::ServerUnreachable;
    else if (state == QLatin1String("53100"))
        result.failure = ArchiveFailure::DiskFull;
    else if (state == QLatin1String("25006"))
        result.failure = ArchiveFailure::ReadOnly;
    else if (state == QLatin1String("42501"))
        result.failure = writing ? ArchiveFailure::WriteNotPermitted : ArchiveFailure::ReadNotPermitted;
    else if (state == QLatin1String("40001") || state == QLatin1String("40P01"))
        result.failure = ArchiveFailure::Busy;
    else if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))
        result.failure = ArchiveFailure::Damaged;
    return result;
}

// The server's notices ("relation ... already exists, skipping") are not the
// user's messages; libpq's own processor would print them on stderr.
void dropNotice(void*, const char*) {}

ArchiveError& errorIn(ArchiveError& error)
{
    return error;
}
ArchiveError& errorIn(StoreOutcome& outcome)
{
    return outcome.error;
}
template <typename T>
ArchiveError& errorIn(ArchiveAnswer<T>& answer)
{
    return answer.error;
}

class PostgresArchive final : public SqlArchive {
public:
    PostgresArchive(const QString& location, const ServerConnection& connection)
        : SqlArchive(ArchiveEngine::Postgres, location, QStringLiteral("QPSQL"))
    {
        db().setConnectOptions(driverConnectOptions(connection));
    }

    // Connects; `emptyIsNothing`: an empty database read is no archive yet (nothing is made).
    ArchiveError open(ArchiveAccess access, bool& empty)
    {
        // Bounded by connect_timeout, which libpq keeps while it connects.
        QSqlDatabase connection = db();
        if (!connection.open()) {
            const QString words = serverWords(connection.lastError().databaseText());
            return {connectionFailureOf(words), words};
        }
        if (PGconn* server = handle())
            libpq()->setNoticeProcessor(server, &dropNotice, nullptr);
        return watched(access == ArchiveAccess::Write, [&]() -> ArchiveError {
            if (const ArchiveError error = boundSession())
                return error;
            if (access == ArchiveAccess::Write)
                return migrate();
            ArchiveError error;
            const std::optional<int> version = schemaVersion(error);
            if (!version)
                return error;
            empty = *version == 0;
            return empty ? ArchiveError{} : checkVersionForReading();
        });
    }

    StoreOutcome store(const zepa::UploadIdentity& identity, const zepa::UploadContent& content) override
    {
        return watched(true, [&] { return SqlArchive::store(identity, content); });
    }
    ArchiveAnswer<std::vector<UploadSummary>> uploads(const UploadFilter& filter, int offset, int limit) override
    {
        return watched(false, [&] { return SqlArchive::uploads(filter, offset, limit); });
    }
    ArchiveAnswer<int> uploadCount(const UploadFilter& filter) override
    {
        return watched(false, [&] { return SqlArchive::uploadCount(filter); });
    }
    ArchiveAnswer<ArchivedUpload> upload(std::int64_t id) override
    {
        return watched(false, [&] { return SqlArchive::upload(id); });
    }
    ArchiveError setSerials(std::int64_t uploadId, const std::vector<SlotSerial>& serials) override
    {
        return watched(true, [&] { return SqlArchive::setSerials(uploadId, serials); });
    }
    ArchiveAnswer<std::vector<StoredTest>> tests(const TestSelection& selection) override
    {
        return watched(false, [&] { return SqlArchive::tests(selection); });
    }
    ArchiveAnswer<std::vector<SerialUse>> serialUse(const QString& serial) override
    {
        return watched(false, [&] { return SqlArchive::serialUse(serial); });
    }
    ArchiveError addPart(const zepa::Part& part) override
    {
        return watched(true, [&] { return SqlArchive::addPart(part); });
    }
    ArchiveAnswer<std::vector<zepa::Part>> parts(const std::optional<std::string>& number) override
    {
        return watched(false, [&] { return SqlArchive::parts(number); });
    }
    ArchiveAnswer<zepa::Part> part(const zepa::PartKey& key) override
    {
        return watched(false, [&] { return SqlArchive::part(key); });
    }
    ArchiveError approvePart(const zepa::PartKey& key, const std::string& approvedBy, std::int64_t approvedAt) override
    {
        return watched(true, [&] { return SqlArchive::approvePart(key, approvedBy, approvedAt); });
    }

protected:
    ArchiveError errorOf(const QSqlError& error) const override
    {
        ArchiveError result = statementErrorOf(error, writing_);
        if (lost()) {
            result.failure = ArchiveFailure::ServerUnreachable;
            if (result.detail.isEmpty())
                result.detail = lostConnectionWords();
        }
        return result;
    }

    // Writers wait for each other only where they meet: on the unique key of
    // the same lot and set, until the first one commits or rolls back.
    QString writingBegin() const override { return QStringLiteral("BEGIN"); }

    // The lock ends with the transaction; a second station waits here, then
    // finds the schema made.
    bool lockSchema(ArchiveError& error) override
    {
        QSqlQuery query(db());
        return run(query, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLockKey}, error);
    }

    std::optional<int> schemaVersion(ArchiveError& error) override
    {
        // One statement, so one snapshot: read one by one, the two could straddle
        // another station's commit of the schema and say "someone else's tables".
        QSqlQuery query(db());
        if (!run(query,
                 QStringLiteral("SELECT count(*) FILTER (WHERE tablename = 'archive_version'),"
                                " count(*) FILTER (WHERE tablename IN ('uploads', 'tests', 'test_findings'))"
                                " FROM pg_tables WHERE schemaname = current_schema()"),
                 {}, error)
            || !query.next())
            return fail(query, error);
        if (query.value(0).toInt() == 0) {
            // Our tables without our version: someone else's database.
            if (query.value(1).toInt() != 0) {
                error = {ArchiveFailure::NotAnArchive, {}};
                return std::nullopt;
            }
            return 0;
        }
        if (!run(query, QStringLiteral("SELECT max(version) FROM archive_version"), {}, error) || !query.next())
            return fail(query, error);
        if (query.value(0).isNull()) {
            error = {ArchiveFailure::NotAnArchive, {}};
            return std::nullopt;
        }
        return query.value(0).toInt();
    }

    bool setSchemaVersion(int version, ArchiveError& error) override
    {
        QSqlQuery query(db());
        return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS archive_version (version INTEGER NOT NULL)"), {},
                   error)
               && run(query, QStringLiteral("DELETE FROM archive_version"), {}, error)
               && run(query, QStringLiteral("INSERT INTO archive_version (version) VALUES (?)"), {version}, error);
    }

    // The server keeps no NUL in a text; the driver would cut the text there.
    QString unstorableText(const QString& text) const override
    {
        return text.contains(QChar(0)) ? QStringLiteral("the archive server cannot keep a NUL character in a text")
                                       : QString();
    }

private:
    // libpq's connection under Qt's driver; null when there is none. (Qt names
    // its type by the struct: "pg_conn*", in older versions "PGconn*".)
    PGconn* handle() const
    {
        if (!libpq())
            return nullptr;
        const QVariant value = db().driver()->handle();
        const char* type = value.typeName();
        return type && (qstrcmp(type, "pg_conn*") == 0 || qstrcmp(type, "PGconn*") == 0)
                   ? *static_cast<PGconn* const*>(value.constData())
                   : nullptr;
    }

    // The connection ended (by the server, the network or the watchdog): every
    // later call fails the same way, without trying.
    bool lost() const
    {
        PGconn* server = handle();
        return !server || libpq()->status(server) == CONNECTION_BAD;
    }

    QString lostConnectionWords() const
    {
        PGconn* server = handle();
        const QString words = server ? QString::fromUtf8(libpq()->errorMessage(server)).trimmed() : QString();
        return words.isEmpty() ? QStringLiteral("the connection to the server was lost") : words;
    }

    // One call to the server, bounded on this side too (`writes`: it stores something).
    template <typename Call>
    auto watched(bool writes, Call call) -> decltype(call())
    {
        decltype(call()) result{};
        if (lost()) {
            errorIn(result) = {ArchiveFailure::ServerUnreachable, lostConnectionWords()};
            return result;
        }
        writing_ = writes;
        {
            const ServerWatchdog::Watch watch =
                watchdog_.watch(handle() ? libpq()->socket(handle()) : -1, answerLimit_);
            result = call();
        }
        // Whatever the driver made of the ended connection: it did not answer.
        if (watchdog_.fired())
            errorIn(result) = {ArchiveFailure::ServerUnreachable, {}};
        return result;
    }

    // The server's own bounds on waiting for a lock and on one statement, where
    // neither the connection, PGOPTIONS nor the server's configuration set them;
    // a call is then given up on a little after the statement timeout.
    ArchiveError boundSession()
    {
        QSqlQuery query(db());
        ArchiveError error;
        if (!run(
                query,
                QStringLiteral("SELECT set_config(name, CASE name WHEN 'lock_timeout' THEN '%1s' ELSE '%2s' END, false)"
                               " FROM pg_settings WHERE source = 'default'"
                               " AND name IN ('lock_timeout', 'statement_timeout')")
                    .arg(kServerLockTimeoutSeconds)
                    .arg(kServerStatementTimeoutSeconds),
                {}, error))
            return error;
        const std::optional<qint64> statementMs = singleNumber(
            QStringLiteral("SELECT setting::bigint FROM pg_settings WHERE name = 'statement_timeout'"), error);
        if (!statementMs)
            return error;
        const qint64 boundMs = *statementMs > 0 ? *statementMs : qint64(kServerStatementTimeoutSeconds) * 1000;
        answerLimit_ = std::chrono::milliseconds(boundMs) + std::chrono::seconds(kServerAnswerGraceSeconds);
        return {};
    }

    std::optional<int> fail(const QSqlQuery& query, ArchiveError& error) const
    {
        if (!error)
            error = query.lastError().isValid() ? errorOf(query.lastError())
                                                : ArchiveError{ArchiveFailure::Failed, QStringLiteral("no answer")};
        return std::nullopt;
    }

    ServerWatchdog watchdog_;
    std::chrono::milliseconds answerLimit_ =
        std::chrono::seconds(kServerStatementTimeoutSeconds + kServerAnswerGraceSeconds);
    bool writing_ = false;   // the call under way stores something
};

}   // namespace

ArchiveFailure connectionFailureOf(const QString& words)
{
    if (mentions(words, "password authentication failed") || mentions(words, "no password supplied")
        || mentions(words, "authentication failed") || mentions(words, "no pg_hba.conf entry")
        || (mentions(words, "role \"") && mentions(words, "does not exist")))
        return ArchiveFailure::LoginRefused;
    if (mentions(words, "could not translate host name"))
        return ArchiveFailure::UnknownHost;
    if (mentions(words, "SSL") || mentions(words, "certificate") || mentions(words, "GSSAPI"))
        return ArchiveFailure::TlsFailed;
    if (mentions(words, "database \"") && mentions(words, "does not exist"))
        return ArchiveFailure::DatabaseMissing;
    if (mentions(words, "could not connect") || mentions(words, "connection refused")
        || mentions(words, "timeout expired") || mentions(words, "no such file or directory")
        || mentions(words, "network is unreachable") || mentions(words, "no route to host")
        || mentions(words, "server closed the connection") || mentions(words, "the database system is"))
        return ArchiveFailure::ServerUnreachable;
    return ArchiveFailure::Failed;
}

OpenedArchive openPostgresArchive(const QString& location, ArchiveAccess access)
{
    OpenedArchive opened;
    const ServerConnection connection = parseServerConnection(location);
    if (!connection.problem.isEmpty()) {
        opened.error = {ArchiveFailure::BadConnection, connection.problem};
        return opened;
    }
    auto archive = std::make_unique<PostgresArchive>(location, connection);
    bool empty = false;
    if ((opened.error = archive->open(access, empty)))
        return opened;
    if (!empty)
        opened.archive = std::move(archive);
    return opened;
}
