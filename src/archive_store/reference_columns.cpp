/*
 * Turns a reference into three column values and back. Writing leaves the kind NULL for a bare
 * name and the record NULL for everything but a test. Reading trusts a kind only when it is known
 * and, for a test, when the record has its full size; otherwise it falls back to the name.
 */
#include "archive_store/reference_columns.h"

#include <QByteArray>
#include <QString>

#include <cstring>

QVariantList referenceColumnValues(const zepa::ArchivedReference& reference)
{
    using Kind = zepa::ArchivedReference::Kind;
    const std::string_view word = zepa::referenceKindWord(reference.kind);
    const QVariant kind = reference.kind == Kind::NameOnly
                              ? QVariant(QMetaType(QMetaType::QString))
                              : QVariant(QString::fromLatin1(word.data(), qsizetype(word.size())));
    // A null still carries its column's type, here bytes, as the kind's null above carries text.
    const QVariant record =
        reference.kind == Kind::Test
            ? QVariant(QByteArray(reinterpret_cast<const char*>(&reference.record), qsizetype(zepa::kRecordSize)))
            : QVariant(QMetaType(QMetaType::QByteArray));
    return {QString::fromStdString(reference.name), kind, record};
}

zepa::StoredReferenceName referenceOfColumns(const QVariant& name, const QVariant& kind, const QVariant& record)
{
    using Kind = zepa::ArchivedReference::Kind;
    const std::string text = name.toString().toStdString();
    if (kind.isNull())
        return zepa::readReferenceName(text);
    const std::optional<Kind> known = zepa::referenceKindOfWord(kind.toString().toStdString());
    const QByteArray bytes = record.toByteArray();
    const bool recordKept = !record.isNull() && bytes.size() == qsizetype(zepa::kRecordSize);
    if (!known || *known == Kind::NameOnly || (*known == Kind::Test && !recordKept))
        return {zepa::ArchivedReference::nameOnly(text)};
    // The record starts out zeroed and stays so for kinds other than a test.
    zepa::StoredReferenceName stored{{*known, {}, text}};
    if (*known == Kind::Test)
        std::memcpy(&stored.reference.record, bytes.constData(), zepa::kRecordSize);
    return stored;
}
