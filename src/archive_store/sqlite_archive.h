#pragma once
// The archive in one SQLite file (Qt's QSQLITE driver): write-ahead log, full
// durability, foreign keys, one BEGIN IMMEDIATE transaction per upload so that
// writers wait for each other instead of failing, and bound parameters only.

#include "archive_store/results_archive.h"

#include <QSqlDatabase>

// How long a writer waits for another program's transaction.
inline constexpr int kArchiveBusyTimeoutMs = 5000;

OpenedArchive openSqliteArchive(const QString& path, ArchiveAccess access, bool createFolder);
