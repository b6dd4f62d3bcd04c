#include "archive/postgres_archive.h"

#include "archive/server_connection.h"
#include "archive/sql_archive.h"

namespace {

// The advisory lock's key for schema changes: "ZEPA" as a number.
constexpr qint64 kSchemaLockKey = kArchiveApplicationId;

bool mentions(const QString& text, const char* words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

// The errors of a statement, by their SQLSTATE; a connection that broke on the
// way has none, only libpq's words.
ArchiveError statementErrorOf(const QSqlError& error)
{
    const QString state = error.nativeErrorCode();
    const QString words = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    ArchiveError result{ArchiveFailure::Failed, words.trimmed()};
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))
        || (state.isEmpty()
            && (mentions(words, "server closed the connection") || mentions(words, "no connection")
                || mentions(words, "connection to server") || mentions(words, "terminating connection"))))
        result.failure = ArchiveFailure::ServerUnreachable;
    else if (state == QLatin1String("53100"))
        result.failure = ArchiveFailure::DiskFull;
    else if (state == QLatin1String("25006") || state == QLatin1String("42501"))
        result.failure = ArchiveFailure::ReadOnly;
    else if (state == QLatin1String("55P03") || state == QLatin1String("40001") || state == QLatin1String("40P01"))
        result.failure = ArchiveFailure::Busy;
    else if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))
        result.failure = ArchiveFailure::Damaged;
    return result;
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
        QSqlDatabase connection = db();
        if (!connection.open()) {
            const QString words = connection.lastError().databaseText().trimmed();
            return {connectionFailureOf(words), words};
        }
        ArchiveError error;
        if (access == ArchiveAccess::Write)
            return migrate();
        const std::optional<int> version = schemaVersion(error);
        if (!version)
            return error;
        empty = *version == 0;
        return empty ? ArchiveError{} : checkVersionForReading();
    }

protected:
    ArchiveError errorOf(const QSqlError& error) const override { return statementErrorOf(error); }

    // Writers wait for each other only where they meet: on the unique key of
    // the same lot and set, until the first one commits or rolls back.
    bool beginWriting(ArchiveError& error) override
    {
        QSqlQuery query(db());
        return run(query, QStringLiteral("BEGIN"), {}, error);
    }

    // The lock ends with the transaction; a second station waits here, then
    // finds the schema made.
    bool beginSchemaChange(ArchiveError& error) override
    {
        QSqlQuery query(db());
        if (!run(query, QStringLiteral("BEGIN"), {}, error))
            return false;
        if (!run(query, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLockKey}, error)) {
            rollBack();
            return false;
        }
        return true;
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
    std::optional<int> fail(const QSqlQuery& query, ArchiveError& error) const
    {
        if (!error)
            error = query.lastError().isValid() ? errorOf(query.lastError())
                                                : ArchiveError{ArchiveFailure::Failed, QStringLiteral("no answer")};
        return std::nullopt;
    }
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
