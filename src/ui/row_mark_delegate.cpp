/*
 * Paints a marked row in layers: the tint first, then the cell as Qt draws it, then in column 0
 * the tick or cross. The mark is fetched through the index for each cell, so the delegate keeps no
 * state of its own.
 */
#include "ui/row_mark_delegate.h"

#include "ui/result_table_model.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMarkSize = 10;
constexpr int kMarkRightGap = 4;

// Whatever is not Pass gets the failure colour, so paint() rules out None before calling.
QColor tintOf(zepa::RowMark mark)
{
    return mark == zepa::RowMark::Pass ? QColor(0xdc, 0xf2, 0xdc) : QColor(0xfa, 0xda, 0xd8);
}

QColor inkOf(zepa::RowMark mark)
{
    return mark == zepa::RowMark::Pass ? QColor(0x1e, 0x7b, 0x34) : QColor(0xb3, 0x1d, 0x1d);
}

// A tick for a pass, a cross for a failure.
void drawMark(QPainter& painter, const QRectF& box, zepa::RowMark mark)
{
    QPen pen(inkOf(mark), 2.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (mark == zepa::RowMark::Pass) {
        QPainterPath tick;
        tick.moveTo(box.left(), box.center().y());
        tick.lineTo(box.left() + box.width() * 0.4, box.bottom());
        tick.lineTo(box.right(), box.top());
        painter.drawPath(tick);
    } else {
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    }
}

}   // namespace

QRect rowMarkRect(const QRect& cell)
{
    // QRect's right() is the last pixel inside, hence the + 1. A 45 by 20 cell at the origin gives
    // x = 44 - 4 - 10 + 1 = 31 and y = 9 - 5 + 1 = 5.
    return {cell.right() - kMarkRightGap - kMarkSize + 1, cell.center().y() - kMarkSize / 2 + 1, kMarkSize, kMarkSize};
}

void RowMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto mark = zepa::RowMark(index.data(ResultTableModel::kRowMarkRole).toInt());
    // Filled before the base class paints, or the tint would cover the text.
    if (mark != zepa::RowMark::None)
        painter->fillRect(option.rect, tintOf(mark));
    QStyledItemDelegate::paint(painter, option, index);
    if (mark != zepa::RowMark::None && index.column() == 0) {
        // The view goes on using this painter for other cells, so pen, brush and antialiasing are
        // put back.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The inset of 1 leaves room for half the 2 pixel pen, keeping the strokes within the
        // square.
        drawMark(*painter, QRectF(rowMarkRect(option.rect)).adjusted(1, 1, -1, -1), mark);
        painter->restore();
    }
}
