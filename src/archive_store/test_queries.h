#pragma once
// The archive's questions about single tests (a lot's tests with their
// serials and uploads, a serial met in another lot) in SQL that every engine speaks,
// with every value bound. An engine calls these on its own connection and
// reads its own error codes.

#include "archive_store/results_archive.h"
#include "archive_store/sql_statement.h"

#include <QSqlDatabase>

ArchiveAnswer<std::vector<StoredTest>> selectTests(const QSqlDatabase& db, const SqlErrorReader& errorOf,
                                                   const TestSelection& selection);

ArchiveAnswer<std::vector<SerialUse>> selectSerialUse(const QSqlDatabase& db, const SqlErrorReader& errorOf,
                                                      const QString& serial);
