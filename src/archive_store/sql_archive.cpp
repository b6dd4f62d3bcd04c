/*
 * Keeps uploads, with their tests and finding counts, in an SQL database through Qt, reads them
 * back, and brings the archive's schema up to date. A SqlConnection registers a named Qt
 * connection, and SqlArchive sends its statements over it, turning database errors into
 * ArchiveError through errorOf. Writes follow one pattern: check the input, make the query, start
 * a WriteTransaction, run the statements, commit last; leaving early undoes the work. Reads return
 * an ArchiveAnswer whose error must be looked at before its value. The schema version decides
 * whether this program may use an archive at all, and a newer archive says so itself in its
 * archive_compatibility table.
 */
#include "archive_store/sql_archive.h"

#include "archive/archive_arguments.h"
#include "archive_store/reference_columns.h"
#include "archive_store/sql_reading.h"
#include "archive_store/sql_statement.h"
#include "archive_store/test_queries.h"

#include <QAtomicInteger>

#include <algorithm>

namespace {

QString nextConnectionName()
{
    // Qt keeps connections in one registry for the whole process, and adding a name a second time
    // replaces the first connection. The atomic counter gives each caller its own number,
    // whichever thread asks; relaxed order is enough because only uniqueness matters.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("zepa-archive-%1").arg(counter.fetchAndAddRelaxed(1));
}

QByteArray digestBytes(const zepa::Sha256Digest& digest)
{
    // The length is passed because a digest may hold zero bytes, which would end a C string early.
    return QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
}

QString text(const std::string& utf8)
{
    // With the length given, a NUL inside the text does not cut it short. Bytes that are not valid
    // UTF-8 become replacement characters.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// summaryOf reads these columns by position, so a change of order or a column added in the middle
// must be made there too. The reference is spread over positions 6, 13 and 14.
constexpr const char* kSummaryColumns =
    "id, taken_at, lot, operator, station, source, reference, program_version,"
    " test_count, pass_count, fail_count, empty_count, error_count, reference_kind, reference_record";

// The summary of the row at `query`, with its reference as stored (a test of
// its own upload by name only is still to be completed).
zepa::StoredReferenceName summaryOf(const QSqlQuery& query, UploadSummary& summary)
{
    summary.id = query.value(0).toLongLong();
    summary.takenAt = query.value(1).toLongLong();
    summary.lot = query.value(2).toString();
    summary.operatorName = query.value(3).toString();
    summary.station = query.value(4).toString();
    summary.source = query.value(5).toString();
    summary.programVersion = query.value(7).toString();
    summary.tests = query.value(8).toInt();
    summary.counts = {query.value(9).toInt(), query.value(10).toInt(), query.value(11).toInt(),
                      query.value(12).toInt()};
    // The stored form is returned beside the summary because only upload() goes on to read the
    // tests that can complete it; uploads() leaves the reference as it is here.
    zepa::StoredReferenceName reference = referenceOfColumns(query.value(6), query.value(13), query.value(14));
    summary.reference = reference.reference;
    return reference;
}

// The names of an upload the archive does not keep (archive_arguments.h), whoever gives them.
ArchiveError refusedIdentity(const zepa::UploadIdentity& identity)
{
    // The array holds pointers into `identity`, and its order decides which name is reported when
    // several are refused: the first one.
    const std::pair<const char*, const std::string*> names[] = {
        {"lot", &identity.lot}, {"operator", &identity.operatorName}, {"station", &identity.station}};
    for (const auto& [what, name] : names)
        if (const std::optional<std::string> problem = zepa::nameProblem(what, *name))
            return {ArchiveFailure::RefusedName, QString::fromStdString(*problem)};
    return {};
}

// "INSERT INTO table (columns) VALUES (?, ...), (?, ...)" for `rows` rows of `width` values.
QString multiRowInsert(const char* head, int width, int rows)
{
    // Width 3 and 2 rows give "(?, ?, ?), (?, ?, ?)" after VALUES. Both numbers must be at least
    // 1, since no rows would leave VALUES with nothing behind it; insertRows in store() keeps to
    // that.
    QString row = QStringLiteral("(?") + QStringLiteral(", ?").repeated(width - 1) + QLatin1Char(')');
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << row;
    return QString::fromLatin1(head) + QStringLiteral(" VALUES ") + all.join(QStringLiteral(", "));
}

// Rows of one statement: a few round trips to a server instead of one per test.
constexpr int kRowsPerInsert = 100;

}   // namespace

SqlConnection::SqlConnection(const QString& driver) : name_(nextConnectionName())
{
    // This only registers the connection; it does not open it. Later users find it again by name_.
    QSqlDatabase::addDatabase(driver, name_);
}

SqlConnection::~SqlConnection()
{
    {
        // The inner block destroys this handle before removeDatabase, which warns and leaves
        // queries unusable if a handle is still alive. The `false` keeps the lookup from opening a
        // closed connection just to close it.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

SqlArchive::SqlArchive(ArchiveEngine engine, QString location, const QString& driver)
    : engine_(engine), location_(std::move(location)), connection_(driver)
{}

bool SqlArchive::run(QSqlQuery& query, const QString& statement, const QVariantList& values, ArchiveError& error) const
{
    return runStatement(query, statement, values, errorReader(), error);
}

SqlErrorReader SqlArchive::errorReader() const
{
    // The function holds `this`, so it must not outlive the archive.
    return [this](const QSqlError& error) { return errorOf(error); };
}

std::optional<qint64> SqlArchive::singleNumber(const QString& statement, ArchiveError& error) const
{
    // Reads the first column of the first row. A missing row is a failure, told as the driver's
    // error if there is one and as "no answer" otherwise. A NULL or a value that is not a number
    // comes out as 0.
    QSqlQuery query(db());
    if (!run(query, statement, {}, error))
        return std::nullopt;
    if (!query.next()) {
        error = query.lastError().isValid() ? errorOf(query.lastError())
                                            : ArchiveError{ArchiveFailure::Failed, QStringLiteral("no answer")};
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

QString SqlArchive::unstorableText(const QString&) const
{
    // An empty answer means the text can be stored; store() refuses the upload with any other
    // answer as the reason.
    return {};
}

StoreOutcome SqlArchive::store(const zepa::UploadIdentity& identity, const zepa::UploadContent& content)
{
    StoreOutcome outcome;
    // The assignment is meant: an ArchiveError tests true when it holds a failure, and the outcome
    // then carries it out.
    if ((outcome.error = refusedIdentity(identity)))
        return outcome;
    const QVariantList referenceValues = referenceColumnValues(identity.reference);
    // The order is that of the INSERT's fifteen columns below. Positions 0 (lot) and 12 (content
    // hash) are also used to look up an earlier upload, so moving a value means changing those
    // indexes as well.
    const QVariantList uploadValues = {text(identity.lot),
                                       text(identity.operatorName),
                                       text(identity.station),
                                       text(identity.source),
                                       qint64(identity.takenAt),
                                       text(identity.programVersion),
                                       referenceValues[0],
                                       int(content.tests.size()),
                                       content.counts.pass,
                                       content.counts.fail,
                                       content.counts.empty,
                                       content.counts.error,
                                       digestBytes(content.contentHash),
                                       referenceValues[1],
                                       referenceValues[2]};
    for (const QVariant& value : uploadValues) {
        // Only text can be unstorable; the numbers and the hash bytes are passed over. This runs
        // before the transaction, so a refusal has nothing to undo.
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString why = unstorableText(value.toString());
        if (!why.isEmpty()) {
            outcome.error = {ArchiveFailure::Failed, why};
            return outcome;
        }
    }
    // Every way out but the commit rolls the upload back.
    const auto failed = [](const ArchiveError& error) {
        // A fresh outcome is built because outcome.id may already hold the id of a row that the
        // rollback takes away; the caller must not see it.
        StoreOutcome failure;
        failure.error = error;
        return failure;
    };
    // Made before the transaction, so gone only after its rollback: a server
    // frees a prepared statement only once a failed transaction has ended.
    QSqlQuery query(db());
    query.setForwardOnly(true);
    WriteTransaction transaction = startWriting();
    if ((outcome.error = transaction.beginError()))
        return outcome;
    // The unique key decides: a set already in this lot inserts nothing, also
    // when another program stores it at the same moment (it waits for that one).
    if (!run(query,
             QStringLiteral("INSERT INTO uploads (lot, operator, station, source, taken_at, program_version,"
                            " reference, test_count, pass_count, fail_count, empty_count, error_count,"
                            " content_sha256, reference_kind, reference_record)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                            " ON CONFLICT (lot, content_sha256) DO NOTHING RETURNING id"),
             uploadValues, outcome.error))
        return failed(outcome.error);
    // With DO NOTHING, no returned row means either that the set is already in the lot or that the
    // statement failed while being read. lastError tells the two apart.
    if (!query.next()) {
        if (query.lastError().isValid())
            return failed(errorOf(query.lastError()));
        query.finish();
        if (!run(query, QStringLiteral("SELECT id FROM uploads WHERE lot = ? AND content_sha256 = ?"),
                 {uploadValues[0], uploadValues[12]}, outcome.error))
            return failed(outcome.error);
        if (!query.next())
            return failed(query.lastError().isValid()
                              ? errorOf(query.lastError())
                              : ArchiveError{ArchiveFailure::Failed, QStringLiteral("the earlier upload vanished")});
        // The caller gets the earlier upload's id. No tests are written, and the transaction is
        // left without a commit because it changed nothing.
        outcome.id = query.value(0).toLongLong();
        outcome.alreadyArchived = true;
        query.finish();   // nothing read is left open for the rollback
        return outcome;
    }
    outcome.id = query.value(0).toLongLong();
    query.finish();

    // Both lists are flat: five values for a test, four for a finding. insertRows cuts them by the
    // widths given below, so a value added here needs a new width and a new column there.
    QVariantList tests;
    QVariantList findings;
    for (const zepa::ArchivedTest& test : content.tests) {
        // A verdict whose name is empty is stored as NULL, typed as a string for the driver,
        // rather than as ''.
        const char* verdict = zepa::verdictName(test.verdict);
        tests << qint64(outcome.id) << test.slot
              << QByteArray(reinterpret_cast<const char*>(test.record.data()), qsizetype(test.record.size()))
              << test.pinCount
              << (*verdict ? QVariant(QString::fromLatin1(verdict)) : QVariant(QMetaType(QMetaType::QString)));
        for (const zepa::FindingCount& finding : test.findings)
            findings << qint64(outcome.id) << test.slot << text(finding.kind) << finding.count;
    }
    // 250 rows go out as batches of 100, 100 and 50, the last with a shorter statement. An empty
    // list runs no statement and succeeds. A full batch of tests binds 500 values, and both
    // engines limit how many one statement may bind, which matters if kRowsPerInsert grows.
    const auto insertRows = [&](const char* head, int width, const QVariantList& values) {
        const int rows = int(values.size()) / width;
        for (int first = 0; first < rows; first += kRowsPerInsert) {
            const int count = std::min(kRowsPerInsert, rows - first);
            if (!run(query, multiRowInsert(head, width, count), values.mid(first * width, count * width),
                     outcome.error))
                return false;
        }
        return true;
    };
    if (!insertRows("INSERT INTO tests (upload_id, slot, record, pin_count, verdict)", 5, tests)
        || !insertRows("INSERT INTO test_findings (upload_id, slot, kind, count)", 4, findings))
        return failed(outcome.error);
    query.finish();
    // The upload counts as stored only once the commit succeeds; if it fails, the id is dropped
    // like after any other failure.
    if (!transaction.commit(outcome.error))
        return failed(outcome.error);
    return outcome;
}

ArchiveAnswer<std::vector<UploadSummary>> SqlArchive::uploads(const UploadFilter& filter, int offset, int limit)
{
    ArchiveAnswer<std::vector<UploadSummary>> answer;
    QVariantList values;
    const QString where = whereClause(engine_, filter, values);
    // Values are bound by position: the filter's come first, as the WHERE clause stands before
    // LIMIT and OFFSET.
    values << limit << offset;
    QSqlQuery query(db());
    query.setForwardOnly(true);
    // The id breaks ties between uploads taken at the same time, so that pages read one after
    // another keep one order. Both texts go into a single arg() call, so a % sequence inside the
    // first is not taken for a place to fill.
    if (!run(query,
             QStringLiteral("SELECT %1 FROM uploads u%2 ORDER BY u.taken_at DESC, u.id DESC LIMIT ? OFFSET ?")
                 .arg(QLatin1String(kSummaryColumns), where),
             values, answer.error))
        return answer;
    while (query.next()) {
        UploadSummary summary;
        summaryOf(query, summary);
        answer.value.push_back(std::move(summary));
    }
    // next() returns false at the end of the rows and on an error alike. After an error the rows
    // read so far remain in the value.
    if (query.lastError().isValid())
        answer.error = errorOf(query.lastError());
    return answer;
}

ArchiveAnswer<int> SqlArchive::uploadCount(const UploadFilter& filter)
{
    ArchiveAnswer<int> answer;
    QVariantList values;
    // The filter is built as in uploads(), so the count covers the uploads that its pages run
    // through.
    const QString where = whereClause(engine_, filter, values);
    QSqlQuery query(db());
    if (!run(query, QStringLiteral("SELECT count(*) FROM uploads u%1").arg(where), values, answer.error))
        return answer;
    // count(*) gives a row even when nothing matches, so having none is an error and not a zero.
    if (query.next())
        answer.value = query.value(0).toInt();
    else
        answer.error = errorOf(query.lastError());
    return answer;
}

ArchiveAnswer<ArchivedUpload> SqlArchive::upload(std::int64_t id)
{
    ArchiveAnswer<ArchivedUpload> answer;
    QSqlQuery query(db());
    query.setForwardOnly(true);
    if (!run(query, QStringLiteral("SELECT %1 FROM uploads WHERE id = ?").arg(QLatin1String(kSummaryColumns)),
             {qint64(id)}, answer.error))
        return answer;
    if (!query.next()) {
        answer.error =
            query.lastError().isValid() ? errorOf(query.lastError()) : ArchiveError{ArchiveFailure::NotFound, {}};
        return answer;
    }
    // The summary is copied out first because the same query is run again for the tests, which
    // discards this row. The reference waits until the set is read.
    const zepa::StoredReferenceName reference = summaryOf(query, answer.value.summary);
    if (!run(query,
             QStringLiteral("SELECT %1 FROM tests t WHERE t.upload_id = ? ORDER BY t.slot")
                 .arg(QLatin1String(kTestColumns)),
             {qint64(id)}, answer.error))
        return answer;
    std::vector<zepa::ArchivedTest> tests;
    while (query.next()) {
        zepa::ArchivedTest test;
        if ((answer.error = readTest(query, 0, test)))
            return answer;
        tests.push_back(std::move(test));
    }
    if (query.lastError().isValid()) {
        answer.error = errorOf(query.lastError());
        return answer;
    }
    answer.value.set = zepa::resultSetOf(tests);
    // An upload's trailing empty slots count too: the set had test_count slots.
    answer.value.set.count = std::uint8_t(std::min(answer.value.summary.tests, zepa::kRecordSlots));
    // This comes last because completedWith needs the whole set, its final slot count included.
    answer.value.summary.reference = reference.completedWith(answer.value.set);
    return answer;
}

ArchiveError newerSchemaUse(const QSqlDatabase& db, ArchiveEngine engine, const SqlErrorReader& errorOf, int version)
{
    // The refusal carries the archive's version as its text. A check that itself fails returns the
    // database's error instead, so a lost connection is not mistaken for an archive that is too
    // new.
    const ArchiveError refused{ArchiveFailure::NewerSchema, QString::number(version)};
    QSqlQuery query(db);
    ArchiveError error;
    const bool sqlite = engine == ArchiveEngine::Sqlite;
    // Kept from version 3 on; a newer archive without it lets no older program in.
    if (!runStatement(
            query,
            sqlite ? QStringLiteral("SELECT count(*) FROM sqlite_master"
                                    " WHERE type = 'table' AND name = 'archive_compatibility'")
                   : QStringLiteral("SELECT count(*) FROM pg_tables"
                                    " WHERE schemaname = current_schema() AND tablename = 'archive_compatibility'"),
            {}, errorOf, error))
        return error;
    if (!query.next())
        return errorOf(query.lastError());
    if (query.value(0).toInt() == 0)
        return refused;
    if (!runStatement(query, QStringLiteral("SELECT min(oldest_program_version) FROM archive_compatibility"), {},
                      errorOf, error))
        return error;
    if (!query.next())
        return errorOf(query.lastError());
    // No row, or not a number: nothing lets this program in.
    bool number = false;
    const int oldest = query.value(0).toInt(&number);
    // The lowest mark decides. If this program's schema version were 4, an archive at version 6
    // marked 3 or 4 would let it in, and one marked 5 would not. min() over an empty table still
    // returns a row, holding NULL, hence the test for null.
    return !query.value(0).isNull() && number && oldest <= kArchiveSchemaVersion ? ArchiveError{} : refused;
}

ArchiveError SqlArchive::useNewerSchema(int version)
{
    return newerSchemaUse(
        db(), engine_, [this](const QSqlError& error) { return errorOf(error); }, version);
}

ArchiveError SqlArchive::checkVersionForReading()
{
    ArchiveError error;
    const std::optional<int> version = schemaVersion(error);
    if (!version)
        return error;
    if (*version > kArchiveSchemaVersion)
        return useNewerSchema(*version);
    // A reader does not change the schema, so it cannot bring an older archive up to date itself.
    if (*version < kArchiveSchemaVersion)
        return {ArchiveFailure::Failed, QStringLiteral("the archive must first be opened for writing to update it")};
    return {};
}

ArchiveError SqlArchive::migrate()
{
    ArchiveError error;
    // The version is read once before the lock, so that an archive already up to date needs no
    // write transaction, and again after it, since only that second reading is sure to hold while
    // the steps run.
    std::optional<int> version = schemaVersion(error);
    if (!version)
        return error;
    if (*version == kArchiveSchemaVersion)
        return {};
    // A newer schema is never moved back, nor its marks rewritten.
    if (*version > kArchiveSchemaVersion)
        return useNewerSchema(*version);
    // Every way out but the commit leaves the schema as it was.
    QSqlQuery query(db());   // before the transaction, as in store()
    WriteTransaction change = startWriting();
    if (change.beginError())
        return change.beginError();
    if (!lockSchema(error))
        return error;
    // Another program may have moved it on while we waited for the lock.
    version = schemaVersion(error);
    if (!version)
        return error;
    if (*version > kArchiveSchemaVersion)
        return useNewerSchema(*version);
    if (*version == kArchiveSchemaVersion)
        return {};
    const std::vector<ArchiveMigration>& steps = archiveMigrations();
    // steps[n] takes the schema from version n to n + 1: an archive at 2 going to 5 runs steps[2],
    // steps[3] and steps[4]. The list therefore needs an entry for every version below
    // kArchiveSchemaVersion, in order.
    for (int step = *version; step < kArchiveSchemaVersion; ++step) {
        const ArchiveMigration& migration = steps[std::size_t(step)];
        for (const QString& statement : migration.statements)
            if (!run(query, archiveStatementFor(engine_, statement), {}, error))
                return error;
        // Some steps also have to work on rows. That runs after the step's own statements and
        // before the next step, on the same connection and so inside the same transaction.
        if (migration.thenRows && (error = migration.thenRows(db(), errorReader())))
            return error;
    }
    // The version and the compatibility mark change in the same commit as the tables. Deleting
    // first leaves exactly one row, which newerSchemaUse reads in programs older than this schema.
    if (!setSchemaVersion(kArchiveSchemaVersion, error)
        || !run(query, QStringLiteral("DELETE FROM archive_compatibility"), {}, error)
        || !run(query, QStringLiteral("INSERT INTO archive_compatibility (oldest_program_version) VALUES (?)"),
                {archiveOldestProgramVersion(kArchiveSchemaVersion)}, error))
        return error;
    query.finish();
    change.commit(error);
    return error;
}

ArchiveError SqlArchive::setSerials(std::int64_t uploadId, const std::vector<SlotSerial>& serials)
{
    // All serials are checked before anything is written, and the first bad one refuses the whole
    // list.
    for (const SlotSerial& entry : serials)
        if (const std::optional<QString> problem = archiveNameProblem("serial", entry.serial))
            return {ArchiveFailure::RefusedName, *problem};
    // Every way out but the commit leaves every serial as it was.
    QSqlQuery query(db());   // before the transaction, as in store()
    WriteTransaction transaction = startWriting();
    if (transaction.beginError())
        return transaction.beginError();
    // Prepared once and run for each entry with new values bound.
    if (!query.prepare(QStringLiteral("UPDATE tests SET serial = ? WHERE upload_id = ? AND slot = ?")))
        return errorOf(query.lastError());
    for (const SlotSerial& entry : serials) {
        // An empty serial clears the stored one: it is written as NULL.
        query.bindValue(0, entry.serial.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(entry.serial));
        query.bindValue(1, qint64(uploadId));
        query.bindValue(2, entry.slot);
        if (!query.exec())
            return errorOf(query.lastError());
        // An entry must match exactly one test. If the third of five names a slot the upload does
        // not have, the first two updates are rolled back as well.
        if (query.numRowsAffected() != 1)
            return {ArchiveFailure::NotFound,
                    QStringLiteral("upload %1 holds no test %2").arg(uploadId).arg(entry.slot)};
    }
    query.finish();
    ArchiveError error;
    transaction.commit(error);
    return error;
}

ArchiveAnswer<std::vector<StoredTest>> SqlArchive::tests(const TestSelection& selection)
{
    // selectTests is lent this archive's connection and its reading of errors, so failures are
    // sorted as in the other methods.
    return selectTests(
        db(), [this](const QSqlError& error) { return errorOf(error); }, selection);
}

ArchiveAnswer<std::vector<SerialUse>> SqlArchive::serialUse(const QString& serial)
{
    return selectSerialUse(
        db(), [this](const QSqlError& error) { return errorOf(error); }, serial);
}
