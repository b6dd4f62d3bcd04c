#pragma once
// Keeps the first columns of a table in view while it scrolls sideways: a
// second view over the same model and the same selection, laid over the
// table's left edge, showing only those columns at their widths, scrolling up
// and down with the table. Cells, widths and texts stay the table's own; a
// click selects in both, and a double click or a context menu on the frozen
// cells reaches the table as if it had been made there.

#include <QObject>

class QAbstractItemDelegate;
class QTableView;

class FrozenColumns final : public QObject {
    Q_OBJECT
public:
    // `table` keeps its first `columns` columns in view; the overlay is its child.
    // The table has all its columns by now.
    FrozenColumns(QTableView& table, int columns);

    const QTableView& overlay() const { return *overlay_; }
    // The frozen cells drawn as the table draws its own (a delegate of the same
    // kind: one delegate may not serve two views).
    void setOverlayDelegate(QAbstractItemDelegate* delegate);
    // Repaints the frozen cells after something they draw beside the model changed.
    void updateCells();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void copyLook();
    void placeOverlay();

    QTableView& table_;
    QTableView* overlay_;
    int columns_;
};
