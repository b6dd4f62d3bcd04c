#pragma once
// How the archive's reads ask and what they take back, for every engine: the
// WHERE clause of an upload list's filter or of a test selection, and a stored
// test's columns made into the core's test. Only fixed texts go into a
// statement; every value is bound.

#include "archive_store/archive_schema.h"
#include "archive_store/results_archive.h"

#include <QSqlQuery>
#include <QVariantList>

// " WHERE ..." over the uploads table named u (empty when no condition
// applies); the values it binds are appended to `values`. A part of a lot's
// name is searched for in the engine's own words.
QString whereClause(ArchiveEngine engine, const UploadFilter& filter, QVariantList& values);
QString whereClause(const TestSelection& selection, QVariantList& values);

// The columns readTest() takes, of the tests table named t, in its order.
inline constexpr const char* kTestColumns = "t.slot, t.record, t.pin_count, t.verdict";

// The test in the kTestColumns from column `first` on; Damaged when its record
// is not 249 bytes long. Its findings are read on their own.
ArchiveError readTest(const QSqlQuery& query, int first, zepa::ArchivedTest& test);
