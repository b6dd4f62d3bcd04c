#pragma once
// The work of the step to version 4 on the uploads already there: a reference
// kept as its name alone becomes its kind, and a test of the same upload gets
// that test's record, wherever the name says which (in the window's words or
// the command line's). A name that cannot say it (a test of another file or of
// earlier results, a test that is empty) is kept as it is.

#include "archive_store/sql_statement.h"

#include <QSqlDatabase>

// Runs inside the schema change's transaction; an error leaves it to be rolled back.
ArchiveError keepReferencesAsData(const QSqlDatabase& db, const SqlErrorReader& errorOf);
