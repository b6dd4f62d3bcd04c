/*
 * Reads tests and serial use from the archive with bound SQL and assembles the rows into
 * structures. Both functions rely on the sort order of their statements: rows that belong together
 * arrive together, so comparing with the last element is enough to group them. A failure is
 * returned in the answer's error, and its value may then already hold rows read before it, so the
 * error has to be looked at first.
 */
#include "archive_store/test_queries.h"

#include "archive_store/reference_columns.h"
#include "archive_store/sql_reading.h"
#include "archive_store/sql_statement.h"
#include "results/cable_tally.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>
#include <map>
#include <utility>

ArchiveAnswer<std::vector<StoredTest>> selectTests(const QSqlDatabase& db, const SqlErrorReader& errorOf,
                                                   const TestSelection& selection)
{
    ArchiveAnswer<std::vector<StoredTest>> answer;
    QVariantList values;
    const QString where = whereClause(selection, values);
    QSqlQuery query(db);
    // Rows are only walked with next(), so the driver need not keep those already passed; this has
    // to be set before the statement runs.
    query.setForwardOnly(true);
    // Ten thousand tests of 249 bytes each: room for them all at once rather than copies as it grows.
    if (!runStatement(query,
                      QStringLiteral("SELECT count(*) FROM tests t JOIN uploads u ON u.id = t.upload_id%1").arg(where),
                      values, errorOf, answer.error))
        return answer;
    // The count is only a hint for the reservation: if the next statement finds more tests, the
    // vector simply grows.
    if (query.next())
        answer.value.reserve(std::size_t(query.value(0).toLongLong()));
    // Sorting by u.id after taken_at keeps two uploads of the same moment from mixing their tests,
    // which the grouping below depends on. The columns are read by position, so one added before
    // the test columns moves the 11 given to readTest.
    if (!runStatement(
            query,
            QStringLiteral("SELECT u.id, u.taken_at, u.lot, u.operator, u.station, u.source, u.program_version,"
                           " u.reference, u.reference_kind, u.reference_record, t.serial, %1"
                           " FROM tests t JOIN uploads u ON u.id = t.upload_id%2"
                           " ORDER BY u.taken_at, u.id, t.slot")
                .arg(QLatin1String(kTestColumns), where),
            values, errorOf, answer.error))
        return answer;
    // Position of each test by upload and slot, for attaching the findings; positions stay valid
    // if the vector reallocates, pointers would not.
    std::map<std::pair<std::int64_t, int>, std::size_t> indexOf;
    // Each upload's reference as stored, and where its tests begin.
    std::vector<std::pair<std::size_t, zepa::StoredReferenceName>> references;
    while (query.next()) {
        StoredTest test;
        test.uploadId = query.value(0).toLongLong();
        // An upload's tests come together: they share its texts.
        if (!answer.value.empty() && answer.value.back().uploadId == test.uploadId) {
            // The reference is still unset in this copy; it is filled in for the whole upload
            // after the loop.
            test.upload = answer.value.back().upload;
        } else {
            zepa::UploadIdentity& upload = test.upload;
            upload.takenAt = query.value(1).toLongLong();
            upload.lot = query.value(2).toString().toStdString();
            upload.operatorName = query.value(3).toString().toStdString();
            upload.station = query.value(4).toString().toStdString();
            upload.source = query.value(5).toString().toStdString();
            upload.programVersion = query.value(6).toString().toStdString();
            // The test is not appended yet, so the current size is the index of the upload's first
            // test.
            references.emplace_back(answer.value.size(),
                                    referenceOfColumns(query.value(7), query.value(8), query.value(9)));
        }
        test.serial = query.value(10).toString().toStdString();
        if ((answer.error = readTest(query, 11, test)))
            return answer;
        indexOf.emplace(std::pair(test.uploadId, test.slot), answer.value.size());
        answer.value.push_back(std::move(test));
    }
    // next() returns false at the end of the rows and on a failure alike; only lastError tells
    // them apart.
    if (query.lastError().isValid()) {
        answer.error = errorOf(query.lastError());
        return answer;
    }
    // A test of its own upload known by name only is found among that upload's tests.
    for (std::size_t upload = 0; upload < references.size(); ++upload) {
        const std::size_t first = references[upload].first;
        // An upload's tests end where the next one's begin, the last one's at the end of the
        // vector: starts 0 and 3 with five tests give 0 to 2 and 3 to 4.
        const std::size_t end = upload + 1 < references.size() ? references[upload + 1].first : answer.value.size();
        zepa::ArchivedReference reference = references[upload].second.reference;
        // Slot 0 means there is no test to look up. If no test read for this upload has the slot,
        // the reference stays as its columns gave it.
        if (const int slot = references[upload].second.uploadTest) {
            for (std::size_t i = first; i < end; ++i)
                if (answer.value[i].slot == slot) {
                    zepa::ResultRecord record;
                    std::memcpy(&record, answer.value[i].record.data(), zepa::kRecordSize);
                    reference = references[upload].second.completedWith(record);
                }
        }
        for (std::size_t i = first; i < end; ++i)
            answer.value[i].upload.reference = reference;
    }
    // The same clause and values serve all three statements, and this one has no table t, so
    // conditions from whereClause must do without t's columns.
    if (!runStatement(query,
                      QStringLiteral("SELECT f.upload_id, f.slot, f.kind, f.count"
                                     " FROM test_findings f JOIN uploads u ON u.id = f.upload_id%1"
                                     " ORDER BY f.upload_id, f.slot, f.kind")
                          .arg(where),
                      values, errorOf, answer.error))
        return answer;
    while (query.next()) {
        const auto found = indexOf.find({query.value(0).toLongLong(), query.value(1).toInt()});
        // A finding whose test was not read above is passed over.
        if (found != indexOf.end())
            answer.value[found->second].findings.push_back(
                {query.value(2).toString().toStdString(), query.value(3).toInt()});
    }
    if (query.lastError().isValid())
        answer.error = errorOf(query.lastError());
    return answer;
}

// Counts the tests of one serial in each lot, adding up the lot's verdict rows. A lot with 3 tests
// of a judging verdict and 2 of another ends with tests 5 and judgingTests 3.
ArchiveAnswer<std::vector<SerialUse>> selectSerialUse(const QSqlDatabase& db, const SqlErrorReader& errorOf,
                                                      const QString& serial)
{
    ArchiveAnswer<std::vector<SerialUse>> answer;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!runStatement(
            query,
            QStringLiteral("SELECT u.lot, t.verdict, count(*) FROM tests t JOIN uploads u ON u.id = t.upload_id"
                           " WHERE t.serial = ? GROUP BY u.lot, t.verdict ORDER BY u.lot"),
            {serial}, errorOf, answer.error))
        return answer;
    // A lot's rows come one after another, a row for each verdict.
    while (query.next()) {
        const QString lot = query.value(0).toString();
        if (answer.value.empty() || answer.value.back().lot != lot)
            answer.value.push_back({lot, 0, 0});
        const int tests = query.value(2).toInt();
        answer.value.back().tests += tests;
        if (zepa::judgesCable(zepa::verdictNamed(query.value(1).toString().toStdString())))
            answer.value.back().judgingTests += tests;
    }
    if (query.lastError().isValid())
        answer.error = errorOf(query.lastError());
    return answer;
}
