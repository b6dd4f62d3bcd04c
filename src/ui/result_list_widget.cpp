#include "ui/result_list_widget.h"

#include "ui/dialog_units.h"
#include "ui/frozen_columns.h"
#include "ui/row_mark_delegate.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include <utility>

namespace {

constexpr int kRowHeight = 20;
constexpr int kFrozenColumns = 2;

// A cell whose tool tip is its whole text, whatever the column's width. The ID
// cell describes its row's mark in a word to assistive tools.
class ResultCell final : public QTableWidgetItem {
public:
    explicit ResultCell(const std::string& text) : QTableWidgetItem(QString::fromStdString(text)) {}
    QVariant data(int role) const override
    {
        if (role == Qt::AccessibleDescriptionRole && column() == 0) {
            const auto* list = static_cast<const ResultListWidget*>(tableWidget());
            return list ? QString::fromStdString(zepa::rowMarkWord(list->rowMark(row()))) : QString();
        }
        return QTableWidgetItem::data(role == Qt::ToolTipRole ? Qt::DisplayRole : role);
    }
};

}  // namespace

ResultListWidget::ResultListWidget(QWidget* parent) : QTableWidget(0, zepa::kResultColumns, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("ID "), QStringLiteral("Pin"), QStringLiteral("Pin State"),
                               QStringLiteral("Pin State"), QStringLiteral("Pin State"), QStringLiteral("Pin State"),
                               QStringLiteral("Pin State"), QStringLiteral("Pin State")});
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
    const int widths[zepa::kResultColumns] = {45, 50, 360, 360, 360, 360, 360, 360};
    for (int column = 0; column < zepa::kResultColumns; ++column)
        setColumnWidth(column, widths[column]);

    setItemDelegate(new RowMarkDelegate([this](int row) { return rowMark(row); }, this));
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowOpened(index.row());
    });
    // ID and Pin stay in view while the wiring columns scroll sideways, marks included.
    frozen_ = new FrozenColumns(*this, kFrozenColumns);
    frozen_->setOverlayDelegate(new RowMarkDelegate([this](int row) { return rowMark(row); }, frozen_));
}

void ResultListWidget::showTable(const zepa::ResultTable& table)
{
    deleteAllRows();
    prepareRows(table.rowCount());
    for (int row = 0; row < table.rowCount(); ++row) {
        insertRow(row, table.cellText(row, 0));
        // A wiring column the row has no text for stays without a cell, as the row filling leaves it.
        for (int column = 1; column < zepa::kResultColumns; ++column) {
            std::string text = table.cellText(row, column);
            if (column == 1 || !text.empty())
                setCellText(row, column, text);
        }
    }
}

void ResultListWidget::deleteAllRows()
{
    setRowCount(0);
}

void ResultListWidget::prepareRows(int)
{
    // QTableWidget needs no room set aside.
}

void ResultListWidget::insertRow(int row, const std::string& column0Text)
{
    QTableWidget::insertRow(row);
    setItem(row, 0, new ResultCell(column0Text));
}

void ResultListWidget::setCellText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    setItem(row, column, new ResultCell(text));
}

std::string ResultListWidget::cellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text().toStdString() : std::string();
}

void ResultListWidget::setRowMarks(std::vector<zepa::RowMark> marks)
{
    rowMarks_ = std::move(marks);
    viewport()->update();
    frozen_->updateCells();
}

zepa::RowMark ResultListWidget::rowMark(int row) const
{
    return row >= 0 && row < int(rowMarks_.size()) ? rowMarks_[std::size_t(row)] : zepa::RowMark::None;
}

void ResultListWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        requestMenuForCurrentRow();
    } else {
        const int row = rowAt(viewport()->mapFromGlobal(event->globalPos()).y());
        emit rowMenuRequested(row, event->globalPos());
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
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentRow() >= 0)
        emit rowOpened(currentRow());
    // Enter goes on to the window, whose OK action does nothing.
    QTableWidget::keyPressEvent(event);
}

void ResultListWidget::requestMenuForCurrentRow()
{
    const int row = currentRow();
    QPoint at(0, 0);
    if (row >= 0) {
        const QRect cell = visualRect(model()->index(row, 0));
        at = cell.bottomLeft() + QPoint(cell.width() / 2, 0);
    }
    emit rowMenuRequested(row, viewport()->mapToGlobal(at));
}
