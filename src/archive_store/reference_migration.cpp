/*
 * Gives a kind to the uploads that have only a reference name. The distinct names are read first,
 * and each is parsed once. A name that is complete in itself is settled by one update for all its
 * uploads; a name that points to a test of its own upload needs an update per upload, since each
 * has its own record. The first database error ends the work and is returned, and names that
 * cannot be resolved keep their NULL kind.
 */
#include "archive_store/reference_migration.h"

#include "archive_store/reference_columns.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// The names kept without a kind, each once.
bool namesWithoutKind(const QSqlDatabase& db, const SqlErrorReader& errorOf, std::vector<QString>& names,
                      ArchiveError& error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!runStatement(query, QStringLiteral("SELECT DISTINCT reference FROM uploads WHERE reference_kind IS NULL"), {},
                      errorOf, error))
        return false;
    while (query.next())
        names.push_back(query.value(0).toString());
    // next() returns false at the end of the rows and on a failure alike; only the error tells a
    // full list from one cut short.
    if (query.lastError().isValid()) {
        error = errorOf(query.lastError());
        return false;
    }
    return true;
}

// Each upload still named `name` alone, with its own record of test `slot`.
bool uploadTests(const QSqlDatabase& db, const SqlErrorReader& errorOf, const QString& name, int slot,
                 std::vector<std::pair<qint64, zepa::ResultRecord>>& rows, ArchiveError& error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The join drops uploads that have no test in that slot, so they get no row here and keep
    // their name alone.
    if (!runStatement(query,
                      QStringLiteral("SELECT u.id, t.record FROM uploads u"
                                     " JOIN tests t ON t.upload_id = u.id AND t.slot = ?"
                                     " WHERE u.reference = ? AND u.reference_kind IS NULL"),
                      {slot, name}, errorOf, error))
        return false;
    while (query.next()) {
        const QByteArray bytes = query.value(1).toByteArray();
        if (bytes.size() != qsizetype(zepa::kRecordSize))
            continue;   // the table's check keeps this from happening; such a test names nothing
        zepa::ResultRecord record;
        std::memcpy(&record, bytes.constData(), zepa::kRecordSize);
        rows.emplace_back(query.value(0).toLongLong(), record);
    }
    if (query.lastError().isValid()) {
        error = errorOf(query.lastError());
        return false;
    }
    return true;
}

}   // namespace

ArchiveError keepReferencesAsData(const QSqlDatabase& db, const SqlErrorReader& errorOf)
{
    ArchiveError error;
    std::vector<QString> names;
    if (!namesWithoutKind(db, errorOf, names, error))
        return error;
    // One query object serves both forms of the update below, which share this beginning and
    // differ in their WHERE clause.
    QSqlQuery update(db);
    const QString set =
        QStringLiteral("UPDATE uploads SET reference = ?, reference_kind = ?, reference_record = ? WHERE ");
    for (const QString& name : names) {
        const zepa::StoredReferenceName read = zepa::readReferenceName(name.toStdString());
        // Zero means that the name points to no test of its upload, so nothing more has to be
        // looked up.
        if (read.uploadTest == 0) {
            if (read.reference.kind == zepa::ArchivedReference::Kind::NameOnly)
                continue;
            // Every upload of the name at once: none, or a built-in wiring.
            if (!runStatement(update, set + QStringLiteral("reference = ? AND reference_kind IS NULL"),
                              referenceColumnValues(read.reference) << name, errorOf, error))
                return error;
            continue;
        }
        // The rows are read to the end before the updates begin, because those change
        // reference_kind, the column the SELECT filters on.
        std::vector<std::pair<qint64, zepa::ResultRecord>> rows;
        if (!uploadTests(db, errorOf, name, read.uploadTest, rows, error))
            return error;
        if (rows.empty())
            continue;
        // Prepared once for each name and then run for each of its uploads with new values.
        if (!update.prepare(set + QStringLiteral("id = ?")))
            return errorOf(update.lastError());
        for (const auto& [id, record] : rows) {
            const zepa::ArchivedReference reference = read.completedWith(record);
            if (reference.kind != zepa::ArchivedReference::Kind::Test)
                continue;   // an empty or damaged test: the name stays all there is
            const QVariantList values = referenceColumnValues(reference) << id;
            // Positions count from 0: the three column values take 0 to 2, and the id appended to
            // them takes 3, the placeholder in the WHERE clause.
            for (int i = 0; i < int(values.size()); ++i)
                update.bindValue(i, values[i]);
            if (!update.exec())
                return errorOf(update.lastError());
        }
    }
    return {};
}
