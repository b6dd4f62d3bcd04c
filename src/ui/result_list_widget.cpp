/*
 * Sets up a table view over a model owned elsewhere and turns mouse and keyboard input into
 * signals that carry a row number; it opens no row and shows no menu itself. Texts, marks and
 * counts are read from the model at the time of the call, so there is no second copy to fall out
 * of step. Double click and Enter meet in rowOpened, the mouse and keyboard menus in
 * rowMenuRequested. The focus handlers serve paintEvent, whose extra frame depends on the focus.
 */
#include "ui/result_list_widget.h"

#include "ui/dialog_units.h"
#include "ui/frozen_columns.h"
#include "ui/result_table_model.h"
#include "ui/row_mark_delegate.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

namespace {

constexpr int kRowHeight = 20;
constexpr int kFrozenColumns = 2;

}   // namespace

ResultListWidget::ResultListWidget(ResultTableModel& model, QWidget* parent) : QTableView(parent), model_(model)
{
    // The model comes first: the column widths below and FrozenColumns both need the columns to
    // exist.
    setModel(&model_);
    // The cells in the narrow face, the headings in the windows' font.
    setFont(resultCellFont());
    horizontalHeader()->setFont(dialogFont());
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);   // the style's minimum may be larger
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab moves between the window's controls; the arrows move within the list.
    setTabKeyNavigation(false);
    const int widths[zepa::kResultColumns] = {45, 50, 360, 360, 360, 360, 360, 360};
    for (int column = 0; column < zepa::kResultColumns; ++column)
        setColumnWidth(column, widths[column]);

    // setItemDelegate takes no ownership, so the parent given here frees the delegate.
    setItemDelegate(new RowMarkDelegate(this));
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowOpened(index.row());
    });
    // ID and Pin stay in view while the wiring columns scroll sideways, marks included.
    frozen_ = new FrozenColumns(*this, kFrozenColumns);
    frozen_->setOverlayDelegate(new RowMarkDelegate(frozen_));
}

int ResultListWidget::rowCount() const
{
    return model_.rowCount();
}

int ResultListWidget::columnCount() const
{
    return model_.columnCount();
}

std::string ResultListWidget::cellText(int row, int column) const
{
    return model_.table().cellText(row, column);
}

zepa::RowMark ResultListWidget::rowMark(int row) const
{
    return model_.rowMark(row);
}

void ResultListWidget::setCurrentCell(int row, int column)
{
    // A position outside the table gives an invalid index, which leaves the list with no current
    // row.
    setCurrentIndex(model_.index(row, column));
}

void ResultListWidget::scrollToStart()
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void ResultListWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        requestMenuForCurrentRow();
    } else {
        // rowAt wants a y within the viewport, hence the mapping; below the last row it gives -1,
        // and the signal goes out with that too.
        const int row = rowAt(viewport()->mapFromGlobal(event->globalPos()).y());
        emit rowMenuRequested(row, event->globalPos(), false);
    }
    event->accept();
}

void ResultListWidget::keyPressEvent(QKeyEvent* event)
{
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    if (menuKey || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        requestMenuForCurrentRow();
        event->accept();
        return;
    }
    // Ctrl+Tab leaves the list as Tab does (Ctrl+Shift+Tab as Shift+Tab); the
    // window has no tabs of its own for it to switch.
    const bool ctrlTab =
        (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier);
    if (ctrlTab) {
        // Qt usually reports Shift+Tab as Key_Backtab, so either that key or Shift held with Tab
        // means backwards.
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentRow() >= 0)
        emit rowOpened(currentRow());
    // Enter goes on to the window, whose OK action does nothing.
    QTableView::keyPressEvent(event);
}

void ResultListWidget::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!hasFocus() || currentIndex().isValid())
        return;
    // Painted after the base class, so the frame lies on top. With a valid current index this
    // point is not reached.
    QPainter painter(viewport());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = viewport()->rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void ResultListWidget::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // The frame runs around the whole viewport, so all of it is repainted for the frame to appear,
    // and again to vanish when the focus goes.
    viewport()->update();
}

void ResultListWidget::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void ResultListWidget::requestMenuForCurrentRow()
{
    const int row = currentRow();
    QPoint at(0, 0);
    if (row >= 0) {
        // The current cell may be in any column, so the ID cell is looked up by row. For the first
        // row, unscrolled, the 45 by 20 section less its grid line is a cell of 44 by 19: its
        // bottom left is (0, 18) and the menu goes to (22, 18). With no current row the viewport's
        // top left corner serves, and the row sent is -1.
        const QRect cell = visualRect(model_.index(row, 0));
        at = cell.bottomLeft() + QPoint(cell.width() / 2, 0);
    }
    emit rowMenuRequested(row, viewport()->mapToGlobal(at), true);
}
