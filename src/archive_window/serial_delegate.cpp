/*
 * Return or Enter in a cell's editor commits the value, closes the editor and opens the cell below
 * in the same column, while other events get the default handling.
 */
#include "archive_window/serial_delegate.h"

#include <QAbstractItemView>
#include <QKeyEvent>

SerialDelegate::SerialDelegate(QAbstractItemView& view) : QStyledItemDelegate(&view), view_(view) {}

bool SerialDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    if (!editor || !key || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return QStyledItemDelegate::eventFilter(object, event);
    const QModelIndex current = view_.currentIndex();
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    // After the last row there is no valid sibling, so the value is committed and editing simply
    // ends.
    const QModelIndex next = current.sibling(current.row() + 1, current.column());
    if (next.isValid()) {
        view_.setCurrentIndex(next);
        view_.edit(next);
    }
    return true;
}
