#pragma once
// An upload's reference in the archive's columns, written and read back the
// same way by every engine: reference (its name, kept by every version),
// reference_kind (the kind's word; NULL where only the name is known: written
// before version 4, or by a program of version 3 since) and reference_record
// (a test reference's 249 bytes).

#include "archive/archived_reference.h"

#include <QVariant>
#include <QVariantList>

// The columns, in the order the values below take.
inline constexpr const char* kReferenceColumns = "reference, reference_kind, reference_record";

// The values to bind for `reference`: a name only is kept without a kind.
QVariantList referenceColumnValues(const zepa::ArchivedReference& reference);

// What the three columns read back hold: a name without a kind is read as an
// older program wrote it, to be completed with its upload's tests. A kind this
// program does not know, or a test without its 249 bytes, is its name alone:
// the name still says what it was.
zepa::StoredReferenceName referenceOfColumns(const QVariant& name, const QVariant& kind, const QVariant& record);
