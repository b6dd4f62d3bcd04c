#include "archive_store/archive_schema.h"

#include "archive_store/reference_migration.h"

const std::vector<ArchiveMigration>& archiveMigrations()
{
    static const std::vector<ArchiveMigration> steps = {
        // 0 -> 1: uploads, their tests, and the tests' findings by kind.
        {SchemaStep::ChangesMeaning,
         {
             QStringLiteral("CREATE TABLE uploads ("
                            " id {id},"
                            " lot TEXT NOT NULL,"
                            " operator TEXT NOT NULL,"
                            " station TEXT NOT NULL,"
                            " source TEXT NOT NULL,"
                            " taken_at {int64} NOT NULL,"   // seconds since 1970, UTC
                            " program_version TEXT NOT NULL,"
                            " reference TEXT NOT NULL,"
                            " test_count INTEGER NOT NULL,"
                            " pass_count INTEGER NOT NULL,"
                            " fail_count INTEGER NOT NULL,"
                            " empty_count INTEGER NOT NULL,"
                            " error_count INTEGER NOT NULL,"
                            " content_sha256 {blob} NOT NULL CHECK (length(content_sha256) = 32),"
                            " UNIQUE (lot, content_sha256))"),
             QStringLiteral("CREATE INDEX uploads_by_time ON uploads (taken_at DESC, id DESC)"),
             QStringLiteral("CREATE INDEX uploads_by_lot ON uploads (lot, taken_at DESC, id DESC)"),
             QStringLiteral("CREATE TABLE tests ("
                            " upload_id {int64} NOT NULL REFERENCES uploads (id) ON DELETE CASCADE,"
                            " slot INTEGER NOT NULL CHECK (slot BETWEEN 1 AND 100),"
                            " record {blob} NOT NULL CHECK (length(record) = 249),"
                            " pin_count INTEGER NOT NULL,"
                            " verdict TEXT CHECK (verdict IN ('PASS', 'FAIL', 'EMPTY', 'ERROR')),"
                            " PRIMARY KEY (upload_id, slot)){without rowid}"),
             QStringLiteral("CREATE TABLE test_findings ("
                            " upload_id {int64} NOT NULL,"
                            " slot INTEGER NOT NULL,"
                            " kind TEXT NOT NULL,"
                            " count INTEGER NOT NULL CHECK (count > 0),"
                            " PRIMARY KEY (upload_id, slot, kind),"
                            " FOREIGN KEY (upload_id, slot) REFERENCES tests (upload_id, slot) ON DELETE CASCADE)"
                            "{without rowid}"),
         }},
        // 1 -> 2: the serial number (or any cable id) a technician gives a test;
        // the same serial twice in one lot is a retest of one cable.
        {SchemaStep::OnlyAdds,
         {
             QStringLiteral("ALTER TABLE tests ADD COLUMN serial TEXT"),
             QStringLiteral("CREATE INDEX tests_by_serial ON tests (serial)"),
         }},
        // 2 -> 3: the oldest program version that can use the schema (one row).
        {SchemaStep::OnlyAdds,
         {
             QStringLiteral("CREATE TABLE archive_compatibility (oldest_program_version INTEGER NOT NULL)"),
         }},
        // 3 -> 4: the reference as data beside its name (reference_columns.h). A
        // program of version 3 still reads the name and writes it alone; such a
        // name is read as that program meant it.
        {SchemaStep::OnlyAdds,
         {
             QStringLiteral("ALTER TABLE uploads ADD COLUMN reference_kind TEXT"),
             QStringLiteral("ALTER TABLE uploads ADD COLUMN reference_record {blob}"
                            " CHECK (length(reference_record) = 249)"),
         },
         &keepReferencesAsData},
        // 4 -> 5: parts, each revision with the links a good cable of it has
        // (in check's words, one blank between) and its approval. An approved
        // revision is never changed: a change is a new revision.
        {SchemaStep::OnlyAdds,
         {
             QStringLiteral("CREATE TABLE parts ("
                            " number TEXT NOT NULL,"
                            " revision TEXT NOT NULL,"
                            " description TEXT NOT NULL,"
                            " customer TEXT,"
                            " pin_count INTEGER NOT NULL CHECK (pin_count BETWEEN 1 AND 40),"
                            " links TEXT NOT NULL,"
                            " state TEXT NOT NULL CHECK (state IN ('draft', 'approved')),"
                            " approved_by TEXT,"
                            " approved_at {int64},"   // seconds since 1970, UTC
                            " created_at {int64} NOT NULL,"
                            " PRIMARY KEY (number, revision),"
                            " CHECK ((state = 'approved') = (approved_by IS NOT NULL AND approved_at IS NOT NULL)))"),
         }},
    };
    return steps;
}

int archiveOldestProgramVersion(int version)
{
    int oldest = 0;
    const std::vector<ArchiveMigration>& steps = archiveMigrations();
    for (int step = 0; step < version && std::size_t(step) < steps.size(); ++step)
        if (steps[std::size_t(step)].kind == SchemaStep::ChangesMeaning)
            oldest = step + 1;
    return oldest;
}

QString archiveStatementFor(ArchiveEngine engine, QString statement)
{
    const bool sqlite = engine == ArchiveEngine::Sqlite;
    statement.replace(QLatin1String("{id}"),
                      sqlite ? QLatin1String("INTEGER PRIMARY KEY")
                             : QLatin1String("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    statement.replace(QLatin1String("{int64}"), sqlite ? QLatin1String("INTEGER") : QLatin1String("BIGINT"));
    statement.replace(QLatin1String("{blob}"), sqlite ? QLatin1String("BLOB") : QLatin1String("BYTEA"));
    statement.replace(QLatin1String("{without rowid}"), sqlite ? QLatin1String(" WITHOUT ROWID") : QLatin1String(""));
    return statement;
}
