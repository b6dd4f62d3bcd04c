/*
 * Holds the SQL that builds the archive's tables, grouped into steps by schema version. An upload
 * owns its tests and a test owns its findings through cascading foreign keys, which SQLite acts on
 * only where the connection has foreign_keys switched on.
 */
#include "archive/archive_schema.h"

// The step at index i leads from version i to i + 1, so the two steps here end at
// kArchiveSchemaVersion, 2. A new step goes at the end together with a raised constant; editing an
// old one would not reach archives already past it.
const std::vector<QStringList>& archiveMigrations()
{
    // Built once, on the first call, and shared by reference from then on. Within a step the order
    // counts, since an index needs its table first. The CHECKs repeat the limits of the code, 100
    // slots and 249 bytes. A NULL verdict passes its CHECK, but the empty text that verdictName
    // gives for None would not.
    static const std::vector<QStringList> steps = {
        // 0 -> 1: uploads, their tests, and the tests' findings by kind.
        {
            QStringLiteral("CREATE TABLE uploads ("
                           " id INTEGER PRIMARY KEY,"
                           " lot TEXT NOT NULL,"
                           " operator TEXT NOT NULL,"
                           " station TEXT NOT NULL,"
                           " source TEXT NOT NULL,"
                           " taken_at INTEGER NOT NULL,"   // seconds since 1970, UTC
                           " program_version TEXT NOT NULL,"
                           " reference TEXT NOT NULL,"
                           " test_count INTEGER NOT NULL,"
                           " pass_count INTEGER NOT NULL,"
                           " fail_count INTEGER NOT NULL,"
                           " empty_count INTEGER NOT NULL,"
                           " error_count INTEGER NOT NULL,"
                           " content_sha256 BLOB NOT NULL CHECK (length(content_sha256) = 32),"
                           " UNIQUE (lot, content_sha256))"),
            QStringLiteral("CREATE INDEX uploads_by_time ON uploads (taken_at DESC, id DESC)"),
            QStringLiteral("CREATE INDEX uploads_by_lot ON uploads (lot, taken_at DESC, id DESC)"),
            QStringLiteral("CREATE TABLE tests ("
                           " upload_id INTEGER NOT NULL REFERENCES uploads (id) ON DELETE CASCADE,"
                           " slot INTEGER NOT NULL CHECK (slot BETWEEN 1 AND 100),"
                           " record BLOB NOT NULL CHECK (length(record) = 249),"
                           " pin_count INTEGER NOT NULL,"
                           " verdict TEXT CHECK (verdict IN ('PASS', 'FAIL', 'EMPTY', 'ERROR')),"
                           " PRIMARY KEY (upload_id, slot)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE test_findings ("
                           " upload_id INTEGER NOT NULL,"
                           " slot INTEGER NOT NULL,"
                           " kind TEXT NOT NULL,"
                           " count INTEGER NOT NULL CHECK (count > 0),"
                           " PRIMARY KEY (upload_id, slot, kind),"
                           " FOREIGN KEY (upload_id, slot) REFERENCES tests (upload_id, slot) ON DELETE CASCADE)"
                           " WITHOUT ROWID"),
        },
        // 1 -> 2: the serial number (or any cable id) a technician gives a test;
        // the same serial twice in one lot is a retest of one cable.
        {
            QStringLiteral("ALTER TABLE tests ADD COLUMN serial TEXT"),
            QStringLiteral("CREATE INDEX tests_by_serial ON tests (serial)"),
        },
    };
    return steps;
}
