// Parts in the archive, for every engine: adding a draft revision, listing and
// reading them, approving one. Each write is one WriteTransaction; which of two
// stations wins is decided by the engine's key and row lock, never by a look
// taken before the write.

#include "archive/archive_arguments.h"
#include "archive_store/sql_archive.h"

#include <algorithm>

namespace {

QString text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString keyText(const zepa::PartKey& key)
{
    return text(zepa::partKeyText(key));
}

QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

constexpr const char* kPartColumns =
    "number, revision, description, customer, pin_count, links, state, approved_by, approved_at, created_at";

// Why the archive does not keep `part` as given; nothing when it does.
std::optional<std::string> partProblem(const zepa::Part& part)
{
    if (const std::optional<std::string> problem = zepa::partKeyProblem(part.key))
        return problem;
    for (const auto& [what, name] :
         {std::pair("description", &part.description), std::pair("customer", &part.customer)})
        if (const std::optional<std::string> problem = zepa::nameProblem(what, *name))
            return problem;
    if (part.pinCount < 1 || part.pinCount > zepa::kMaxPins)
        return "A part has 1 to " + std::to_string(zepa::kMaxPins) + " pins, not " + std::to_string(part.pinCount)
               + ".";
    // Read back as it will be stored: ascending, each once, every pin within the part's.
    if (zepa::partLinksOfText(zepa::partLinksText(part.links), part.pinCount) != part.links)
        return "The links of part " + zepa::partKeyText(part.key) + " are out of order, twice or beyond its "
               + std::to_string(part.pinCount) + " pins.";
    if (part.links.empty())
        return "Part " + zepa::partKeyText(part.key) + " has no links.";
    return std::nullopt;
}

// The part in the kPartColumns of `query`; Failed when what is stored is not a
// part this program can read (a state a newer program wrote, links it cannot read).
ArchiveError readPart(const QSqlQuery& query, zepa::Part& part)
{
    part.key = {query.value(0).toString().toStdString(), query.value(1).toString().toStdString()};
    part.description = query.value(2).toString().toStdString();
    part.customer = query.value(3).toString().toStdString();
    part.pinCount = query.value(4).toInt();
    const std::optional<zepa::LinkList> links =
        zepa::partLinksOfText(query.value(5).toString().toStdString(), part.pinCount);
    const std::optional<zepa::PartState> state = zepa::partStateOfWord(query.value(6).toString().toStdString());
    if (!links || !state)
        return {ArchiveFailure::Failed,
                QStringLiteral("part %1 is stored in a way this program cannot read").arg(keyText(part.key))};
    part.links = *links;
    part.state = *state;
    part.approvedBy = query.value(7).toString().toStdString();
    part.approvedAt = query.value(8).toLongLong();
    part.createdAt = query.value(9).toLongLong();
    return {};
}

}   // namespace

ArchiveError SqlArchive::addPart(const zepa::Part& part)
{
    if (const std::optional<std::string> problem = partProblem(part))
        return {ArchiveFailure::RefusedPart, text(*problem)};
    const QVariantList values = {text(part.key.number),
                                 text(part.key.revision),
                                 text(part.description),
                                 part.customer.empty() ? nullText() : QVariant(text(part.customer)),
                                 part.pinCount,
                                 text(zepa::partLinksText(part.links)),
                                 QString::fromLatin1(zepa::partStateWord(zepa::PartState::Draft).data()),
                                 qint64(part.createdAt)};
    for (const QVariant& value : values) {
        if (value.typeId() != QMetaType::QString)
            continue;
        if (const QString why = unstorableText(value.toString()); !why.isEmpty())
            return {ArchiveFailure::RefusedPart, why};
    }
    ArchiveError error;
    QSqlQuery query(db());   // before the transaction, as in store()
    query.setForwardOnly(true);
    WriteTransaction transaction = startWriting();
    if (transaction.beginError())
        return transaction.beginError();
    // The key decides: a revision already there, or added by another station
    // at the same moment (this one waits for it), inserts nothing.
    if (!run(query,
             QStringLiteral("INSERT INTO parts (number, revision, description, customer, pin_count, links, state,"
                            " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"
                            " ON CONFLICT (number, revision) DO NOTHING RETURNING number"),
             values, error))
        return error;
    const bool added = query.next();
    if (query.lastError().isValid())
        return errorOf(query.lastError());
    query.finish();
    if (!added)
        return {ArchiveFailure::PartExists, keyText(part.key)};
    transaction.commit(error);
    return error;
}

ArchiveAnswer<std::vector<zepa::Part>> SqlArchive::parts(const std::optional<std::string>& number)
{
    ArchiveAnswer<std::vector<zepa::Part>> answer;
    QSqlQuery query(db());
    query.setForwardOnly(true);
    const QString select = QStringLiteral("SELECT %1 FROM parts").arg(QLatin1String(kPartColumns));
    if (!(number ? run(query, select + QStringLiteral(" WHERE number = ?"), {text(*number)}, answer.error)
                 : run(query, select, {}, answer.error)))
        return answer;
    while (query.next()) {
        zepa::Part part;
        if ((answer.error = readPart(query, part)))
            return answer;
        answer.value.push_back(std::move(part));
    }
    if (query.lastError().isValid())
        answer.error = errorOf(query.lastError());
    // By the bytes of number and revision, whatever the server's collation.
    std::sort(answer.value.begin(), answer.value.end(),
              [](const zepa::Part& a, const zepa::Part& b) { return a.key < b.key; });
    return answer;
}

ArchiveAnswer<zepa::Part> SqlArchive::part(const zepa::PartKey& key)
{
    ArchiveAnswer<zepa::Part> answer;
    QSqlQuery query(db());
    query.setForwardOnly(true);
    if (!run(query,
             QStringLiteral("SELECT %1 FROM parts WHERE number = ? AND revision = ?").arg(QLatin1String(kPartColumns)),
             {text(key.number), text(key.revision)}, answer.error))
        return answer;
    if (!query.next()) {
        answer.error = query.lastError().isValid() ? errorOf(query.lastError())
                                                   : ArchiveError{ArchiveFailure::PartNotFound, keyText(key)};
        return answer;
    }
    answer.error = readPart(query, answer.value);
    return answer;
}

ArchiveError SqlArchive::approvePart(const zepa::PartKey& key, const std::string& approvedBy, std::int64_t approvedAt)
{
    if (const std::optional<std::string> problem = zepa::nameProblem("approver", approvedBy))
        return {ArchiveFailure::RefusedPart, text(*problem)};
    if (approvedBy.empty())
        return {ArchiveFailure::RefusedPart, QStringLiteral("An approval names who approved it.")};
    ArchiveError error;
    QSqlQuery query(db());   // before the transaction, as in store()
    query.setForwardOnly(true);
    WriteTransaction transaction = startWriting();
    if (transaction.beginError())
        return transaction.beginError();
    // Only a draft changes: of two stations approving at once, the second finds
    // the row approved once the first has committed, and changes nothing.
    if (!run(query,
             QStringLiteral("UPDATE parts SET state = 'approved', approved_by = ?, approved_at = ?"
                            " WHERE number = ? AND revision = ? AND state = 'draft'"),
             {text(approvedBy), qint64(approvedAt), text(key.number), text(key.revision)}, error))
        return error;
    if (query.numRowsAffected() != 1) {
        query.finish();
        if (!run(query, QStringLiteral("SELECT state FROM parts WHERE number = ? AND revision = ?"),
                 {text(key.number), text(key.revision)}, error))
            return error;
        const bool there = query.next();
        if (query.lastError().isValid())
            return errorOf(query.lastError());
        query.finish();
        return {there ? ArchiveFailure::PartApproved : ArchiveFailure::PartNotFound, keyText(key)};
    }
    query.finish();
    transaction.commit(error);
    return error;
}
