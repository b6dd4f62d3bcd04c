/*
 * Builds the WHERE clauses for reading uploads and tests, and turns a row's columns back into a
 * test. Both whereClause() overloads feed a Conditions object, which collects SQL pieces and
 * appends their values to the caller's list in the same step. The placeholders are positional, so
 * the two orders must stay equal.
 */
#include "archive_store/sql_reading.h"

#include <QVariant>

#include <cstring>

namespace {

// Conditions that all hold, each with at most one value to bind.
class Conditions {
public:
    explicit Conditions(QVariantList& values) : values_(values) {}

    // `condition` binds `value` at its ?, when there is a value.
    template <typename T>
    void add(const char* condition, const std::optional<T>& value)
    {
        if (!value)
            return;
        // Text and value are added together or not at all; an absent value leaves no ? behind to
        // shift later bindings.
        conditions_ << QLatin1String(condition);
        values_ << bound(*value);
    }
    void add(const char* condition) { conditions_ << QLatin1String(condition); }

    QString clause() const
    {
        return conditions_.isEmpty() ? QString()
                                     : QStringLiteral(" WHERE ") + conditions_.join(QStringLiteral(" AND "));
    }

private:
    static QVariant bound(const QString& text) { return text; }
    static QVariant bound(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
    // std::int64_t is long on some platforms, which QVariant's constructors do not take
    // unambiguously.
    static QVariant bound(std::int64_t number) { return qint64(number); }

    QVariantList& values_;
    QStringList conditions_;
};

}   // namespace

QString whereClause(ArchiveEngine engine, const UploadFilter& filter, QVariantList& values)
{
    Conditions conditions(values);
    conditions.add("u.lot = ?", filter.lot);
    // A plain search for the text: LIKE would read % and _ in it as wildcards,
    // and folds case on one engine only.
    conditions.add(engine == ArchiveEngine::Postgres ? "strpos(u.lot, ?) > 0" : "instr(u.lot, ?) > 0",
                   filter.lotContaining);
    conditions.add("u.operator = ?", filter.operatorName);
    conditions.add("u.station = ?", filter.station);
    // The range is half open: since 100 and before 200 take 100 to 199, so adjoining ranges share
    // no upload.
    conditions.add("u.taken_at >= ?", filter.since);
    conditions.add("u.taken_at < ?", filter.before);
    // The parentheses matter: AND binds tighter than OR, so without them error_count > 0 alone
    // would let a row past the other conditions.
    if (filter.failedOnly)
        conditions.add("(u.fail_count > 0 OR u.error_count > 0)");
    return conditions.clause();
}

QString whereClause(const TestSelection& selection, QVariantList& values)
{
    Conditions conditions(values);
    conditions.add("u.lot = ?", selection.lot);
    conditions.add("u.id = ?", selection.uploadId);
    conditions.add("u.taken_at >= ?", selection.since);
    conditions.add("u.taken_at < ?", selection.before);
    return conditions.clause();
}

ArchiveError readTest(const QSqlQuery& query, int first, zepa::ArchivedTest& test)
{
    const QByteArray record = query.value(first + 1).toByteArray();
    // Checked before the copy, which reads kRecordSize bytes whatever the column holds; on failure
    // `test` is unchanged.
    if (record.size() != qsizetype(zepa::kRecordSize))
        return {ArchiveFailure::Damaged, QStringLiteral("a stored test is not 249 bytes long")};
    test.slot = query.value(first).toInt();
    std::memcpy(test.record.data(), record.constData(), zepa::kRecordSize);
    test.pinCount = query.value(first + 2).toInt();
    test.verdict = zepa::verdictNamed(query.value(first + 3).toString().toStdString());
    return {};
}
