#pragma once
// The archive's tables, and the steps that bring an archive of any earlier
// version to the current one, for every engine. A step is plain SQL that both
// engines run as it is; where a type differs it names it by a placeholder:
// {id} (the upload's generated key), {int64}, {blob}, {without rowid}. SQLite
// keeps the version in the file (user_version, and the application id marks
// the file as ours); PostgreSQL in the table archive_version.

#include <QStringList>

#include <vector>

inline constexpr int kArchiveSchemaVersion = 2;
// "ZEPA" read as a big-endian 32-bit number.
inline constexpr int kArchiveApplicationId = 0x5a455041;

enum class ArchiveEngine { Sqlite, Postgres };

// The statements that take version i to version i + 1, for i = 0 .. current - 1.
const std::vector<QStringList>& archiveMigrations();

// A step's statement with the engine's own types in place of the placeholders.
QString archiveStatementFor(ArchiveEngine engine, QString statement);
