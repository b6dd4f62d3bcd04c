/*
 * Reads stored tests back as whole records and writes the serials given to them. A selection
 * becomes one WHERE clause, which selectTests() uses for three statements in turn: a count, the
 * tests and their findings. The rows are joined in memory by upload and slot, and each upload's
 * reference is settled once all its tests are there. Database errors go through the caller's
 * errorOf, so the code here is not tied to one engine's codes.
 */
#include "archive/test_queries.h"

#include "archive/reference_columns.h"
#include "archive/sql_statement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>
#include <map>
#include <utility>

namespace {

// Only fixed texts go into the statement; every value is bound.
QString whereClause(const TestSelection& selection, QVariantList& values)
{
    // Conditions and values are added in step, since the placeholders are bound by position: lot
    // "A" and since 100 give " WHERE u.lot = ? AND u.taken_at >= ?" with "A", 100. All of them
    // test the upload (u), so an upload is selected whole or not at all. selectTests() depends on
    // that: its findings statement has no t to filter on, and a reference is looked up among its
    // upload's tests.
    QStringList conditions;
    if (selection.lot) {
        conditions << QStringLiteral("u.lot = ?");
        values << *selection.lot;
    }
    if (selection.uploadId) {
        conditions << QStringLiteral("u.id = ?");
        values << qint64(*selection.uploadId);
    }
    if (selection.since) {
        conditions << QStringLiteral("u.taken_at >= ?");
        values << qint64(*selection.since);
    }
    // The end is exclusive, so adjoining periods share no upload: since 100 and before 200 take
    // 100 to 199.
    if (selection.before) {
        conditions << QStringLiteral("u.taken_at < ?");
        values << qint64(*selection.before);
    }
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// Inverts verdictName() by trying the four verdicts in turn; a text that matches none of them
// reads as None.
zepa::TestVerdict verdictOf(const QString& name)
{
    using zepa::TestVerdict;
    for (TestVerdict verdict : {TestVerdict::Pass, TestVerdict::Fail, TestVerdict::Empty, TestVerdict::Error})
        if (name == QLatin1String(zepa::verdictName(verdict)))
            return verdict;
    return TestVerdict::None;
}

}   // namespace

// Stores all the serials or none: the first failure rolls back those already written by this call.
ArchiveError storeSerials(const QSqlDatabase& db, const SqlErrorReader& errorOf, std::int64_t uploadId,
                          const std::vector<SlotSerial>& serials)
{
    // A QSqlDatabase is a handle, so this copy works on the same connection; transaction(),
    // commit() and rollback() cannot be called on the const one.
    QSqlDatabase connection = db;
    if (!connection.transaction())
        return errorOf(connection.lastError());
    ArchiveError error;
    QSqlQuery query(connection);
    if (!query.prepare(QStringLiteral("UPDATE tests SET serial = ? WHERE upload_id = ? AND slot = ?"))) {
        error = errorOf(query.lastError());
        connection.rollback();
        return error;
    }
    for (const SlotSerial& entry : serials) {
        // An empty serial is bound as NULL, which removes one given earlier; selectTests() reads
        // it back as an empty string.
        query.bindValue(0, entry.serial.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(entry.serial));
        query.bindValue(1, qint64(uploadId));
        query.bindValue(2, entry.slot);
        if (!query.exec()) {
            error = errorOf(query.lastError());
            connection.rollback();
            return error;
        }
        // An UPDATE that matches no row is no SQL error, so a wrong slot shows only in this count.
        if (query.numRowsAffected() != 1) {
            connection.rollback();
            return {ArchiveFailure::NotFound,
                    QStringLiteral("upload %1 holds no test %2").arg(uploadId).arg(entry.slot)};
        }
    }
    query.finish();
    // The error is read before the rollback, which could replace it; the rollback ends a
    // transaction that a failed commit may leave open.
    if (!connection.commit()) {
        error = errorOf(connection.lastError());
        connection.rollback();
    }
    return error;
}

// On an error the answer may already hold some of the tests, so a caller must look at the error
// before using the value.
ArchiveAnswer<std::vector<StoredTest>> selectTests(const QSqlDatabase& db, const SqlErrorReader& errorOf,
                                                   const TestSelection& selection)
{
    ArchiveAnswer<std::vector<StoredTest>> answer;
    QVariantList values;
    const QString where = whereClause(selection, values);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Ten thousand tests of 249 bytes each: room for them all at once rather than copies as it grows.
    if (!runStatement(query,
                      QStringLiteral("SELECT count(*) FROM tests t JOIN uploads u ON u.id = t.upload_id%1").arg(where),
                      values, errorOf, answer.error))
        return answer;
    // The count only sizes the vector; should the next statement return more rows, it still grows.
    if (query.next())
        answer.value.reserve(std::size_t(query.value(0).toLongLong()));
    if (!runStatement(query,
                      QStringLiteral("SELECT u.id, u.taken_at, u.lot, u.operator, u.station, u.reference,"
                                     " t.slot, t.serial, t.record, t.pin_count, t.verdict,"
                                     " u.reference_kind, u.reference_record"
                                     " FROM tests t JOIN uploads u ON u.id = t.upload_id%1"
                                     " ORDER BY u.taken_at, u.id, t.slot")
                          .arg(where),
                      values, errorOf, answer.error))
        return answer;
    // Maps upload and slot to a test's place in the answer, so that the findings, read last, reach
    // their test without a search.
    std::map<std::pair<std::int64_t, int>, std::size_t> indexOf;
    // Each upload's reference as stored, and where its tests begin.
    std::vector<std::pair<std::size_t, zepa::StoredReferenceName>> references;
    while (query.next()) {
        StoredTest test;
        // taken_at belongs to the upload, so ordering by it and then by id keeps an upload's rows
        // adjacent, and comparing with the last test is enough to notice a new one.
        test.uploadId = query.value(0).toLongLong();
        // An upload's tests come together: they share its texts.
        if (!answer.value.empty() && answer.value.back().uploadId == test.uploadId) {
            const StoredTest& previous = answer.value.back();
            test.takenAt = previous.takenAt;
            test.lot = previous.lot;
            test.operatorName = previous.operatorName;
            test.station = previous.station;
        } else {
            test.takenAt = query.value(1).toLongLong();
            test.lot = query.value(2).toString();
            test.operatorName = query.value(3).toString();
            test.station = query.value(4).toString();
            references.emplace_back(answer.value.size(),
                                    referenceOfColumns(query.value(5), query.value(11), query.value(12)));
        }
        test.slot = query.value(6).toInt();
        test.serial = query.value(7).toString();
        const QByteArray record = query.value(8).toByteArray();
        // Must come before the memcpy, which copies kRecordSize bytes whatever the column holds.
        if (record.size() != qsizetype(zepa::kRecordSize)) {
            answer.error = {ArchiveFailure::Damaged, QStringLiteral("a stored test is not 249 bytes long")};
            return answer;
        }
        std::memcpy(test.record.data(), record.constData(), zepa::kRecordSize);
        test.pinCount = query.value(9).toInt();
        test.verdict = verdictOf(query.value(10).toString());
        indexOf.emplace(std::pair(test.uploadId, test.slot), answer.value.size());
        answer.value.push_back(std::move(test));
    }
    // next() returns false both after the last row and on a failure; only lastError() tells a
    // complete read from one cut short.
    if (query.lastError().isValid()) {
        answer.error = errorOf(query.lastError());
        return answer;
    }
    // A test of its own upload known by name only is found among that upload's tests.
    for (std::size_t upload = 0; upload < references.size(); ++upload) {
        const std::size_t first = references[upload].first;
        // An upload's tests end where the next one's begin: with three tests and then two, the
        // starts are 0 and 3 and the ranges 0 to 2 and 3 to 4.
        const std::size_t end = upload + 1 < references.size() ? references[upload + 1].first : answer.value.size();
        zepa::ArchivedReference reference = references[upload].second.reference;
        // Zero means there is no test to look up, and the reference stays as it was stored; it
        // also stays so if no test has that slot.
        if (const int slot = references[upload].second.uploadTest) {
            for (std::size_t i = first; i < end; ++i)
                if (answer.value[i].slot == slot) {
                    zepa::ResultRecord record;
                    std::memcpy(&record, answer.value[i].record.data(), zepa::kRecordSize);
                    reference = references[upload].second.completedWith(record);
                }
        }
        for (std::size_t i = first; i < end; ++i)
            answer.value[i].reference = reference;
    }
    if (!runStatement(query,
                      QStringLiteral("SELECT f.upload_id, f.slot, f.kind, f.count"
                                     " FROM test_findings f JOIN uploads u ON u.id = f.upload_id%1"
                                     " ORDER BY f.upload_id, f.slot, f.kind")
                          .arg(where),
                      values, errorOf, answer.error))
        return answer;
    while (query.next()) {
        // A finding without a test among those read is skipped, since there is nothing to attach
        // it to.
        const auto found = indexOf.find({query.value(0).toLongLong(), query.value(1).toInt()});
        if (found == indexOf.end())
            continue;
        const std::string kind = query.value(2).toString().toStdString();
        const int count = query.value(3).toInt();
        // The table keeps one row per kind with a count, the test one entry per finding: a count
        // of 3 becomes the same kind three times in a row.
        for (int i = 0; i < count; ++i)
            answer.value[found->second].findingKinds.push_back(kind);
    }
    if (query.lastError().isValid())
        answer.error = errorOf(query.lastError());
    return answer;
}

// Counts the tests bearing this serial in each lot, ordered by lot: two tests in lot A and one in
// B give A 2, B 1. A serial nobody used gives an empty list and no error.
ArchiveAnswer<std::vector<SerialUse>> selectSerialUse(const QSqlDatabase& db, const SqlErrorReader& errorOf,
                                                      const QString& serial)
{
    ArchiveAnswer<std::vector<SerialUse>> answer;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!runStatement(query,
                      QStringLiteral("SELECT u.lot, count(*) FROM tests t JOIN uploads u ON u.id = t.upload_id"
                                     " WHERE t.serial = ? GROUP BY u.lot ORDER BY u.lot"),
                      {serial}, errorOf, answer.error))
        return answer;
    while (query.next())
        answer.value.push_back({query.value(0).toString(), query.value(1).toInt()});
    if (query.lastError().isValid())
        answer.error = errorOf(query.lastError());
    return answer;
}
