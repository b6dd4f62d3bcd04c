#pragma once
// The result list control: eight left-aligned columns with grid lines and rows
// 20 pixels high. It shows the window's result table (filled by the shared row
// filling); the row filling may also write it directly. With a reference
// chosen, rows carry pass and fail marks that leave every cell's text alone.
// Double-click, Enter, the context-menu key and Shift+F10 are reported per row.

#include "results/reference_tally.h"
#include "results/result_list.h"

#include <QTableWidget>

#include <vector>

class FrozenColumns;

class ResultListWidget final : public QTableWidget, public zepa::ResultListSink, public zepa::ResultCells {
    Q_OBJECT
public:
    explicit ResultListWidget(QWidget* parent = nullptr);

    // Rebuilds the rows from `table`, cell by cell.
    void showTable(const zepa::ResultTable& table);

    void deleteAllRows() override;
    void prepareRows(int rowCount) override;
    void insertRow(int row, const std::string& column0Text) override;
    void setCellText(int row, int column, const std::string& text) override;
    std::string cellText(int row, int column) const override;

    // One mark per row (missing rows: none); drawn, never written into the cells.
    void setRowMarks(std::vector<zepa::RowMark> marks);
    zepa::RowMark rowMark(int row) const;

signals:
    // The user asked to open row `row`: double-click or Enter.
    void rowOpened(int row);
    // The user asked for the context menu of row `row` (-1: below the rows) at `globalPos`.
    void rowMenuRequested(int row, const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The context menu from the keyboard: for the current row, just below its ID cell.
    void requestMenuForCurrentRow();

    std::vector<zepa::RowMark> rowMarks_;
    FrozenColumns* frozen_ = nullptr;   // a child: ID and Pin over the scrolling columns
};
