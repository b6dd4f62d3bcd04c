#pragma once
// Draws the result list's pass and fail marks around the cells' own painting:
// a tinted row, and in the ID cell, right of the number, a tick or a cross, so
// the mark differs in shape as well as colour. The cells' texts are untouched;
// the mark is the model's (ResultTableModel::kRowMarkRole).

#include "results/reference_tally.h"

#include <QStyledItemDelegate>

class RowMarkDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Where the ID cell's mark sits within `cell`: a square at its right end.
QRect rowMarkRect(const QRect& cell);
