#pragma once
// The archive's tables, and the steps that bring an archive of any earlier
// version to the current one, for every engine. A step is plain SQL that both
// engines run as it is; where a type differs it names it by a placeholder:
// {id} (the upload's generated key), {int64}, {blob}, {without rowid}. SQLite
// keeps the version in the file (user_version, and the application id marks
// the file as ours); PostgreSQL in the table archive_version.
// Beside the version, the table archive_compatibility keeps the oldest program
// version that can still use the schema, so that stations sharing a server
// upgrade one by one: a program works on a newer schema when that mark lets it
// in, and only a newer program moves either of them.

#include "archive_store/sql_statement.h"

#include <QSqlDatabase>
#include <QStringList>

#include <vector>

inline constexpr int kArchiveSchemaVersion = 5;
// "ZEPA" read as a big-endian 32-bit number.
inline constexpr int kArchiveApplicationId = 0x5a455041;

enum class ArchiveEngine { Sqlite, Postgres };

// What a step means to a program that knows only the schema before it.
enum class SchemaStep {
    // New tables, indexes, or columns that may stay empty: that program still
    // reads and writes the archive correctly.
    OnlyAdds,
    // Anything else: that program must not use the archive any more.
    ChangesMeaning,
};

struct ArchiveMigration {
    SchemaStep kind;
    QStringList statements;
    // Work on the rows already there, after the statements and in their transaction.
    ArchiveError (*thenRows)(const QSqlDatabase& db, const SqlErrorReader& errorOf) = nullptr;
};

// The steps that take version i to version i + 1, for i = 0 .. current - 1.
const std::vector<ArchiveMigration>& archiveMigrations();

// The oldest program version that can use an archive of `version` (1 ..
// current): the version of its last step that changed meaning.
int archiveOldestProgramVersion(int version);

// A step's statement with the engine's own types in place of the placeholders.
QString archiveStatementFor(ArchiveEngine engine, QString statement);
