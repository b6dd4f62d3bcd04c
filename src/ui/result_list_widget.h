#pragma once
// The result list control: eight left-aligned columns with grid lines and rows
// 20 pixels high, showing a result table model; ID and Pin stay in view while
// the wiring columns scroll sideways. With a reference chosen, rows carry the
// model's pass and fail marks, which leave every cell's text alone.
// Double-click, Enter, the context-menu key and Shift+F10 are reported per row;
// Tab leaves the list, the arrows move within it.

#include "results/reference_tally.h"

#include <QTableView>

#include <string>

class FrozenColumns;
class ResultTableModel;

class ResultListWidget final : public QTableView {
    Q_OBJECT
public:
    // Shows `model`, which must outlive the list.
    explicit ResultListWidget(ResultTableModel& model, QWidget* parent = nullptr);

    const ResultTableModel& resultModel() const { return model_; }
    // What the list shows, read from its model.
    int rowCount() const;
    int columnCount() const;
    std::string cellText(int row, int column) const;
    zepa::RowMark rowMark(int row) const;

    int currentRow() const { return currentIndex().row(); }
    int currentColumn() const { return currentIndex().column(); }
    void setCurrentCell(int row, int column);

    // New results start at the left and the top.
    void scrollToStart();

signals:
    // The user asked to open row `row`: double-click or Enter.
    void rowOpened(int row);
    // The user asked for the context menu of row `row` (-1: below the rows) at
    // `globalPos`, from the keyboard or with the mouse.
    void rowMenuRequested(int row, const QPoint& globalPos, bool byKeyboard);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // With no current row (an empty list), the focus is drawn around the rows' area.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The context menu from the keyboard: for the current row, just below its ID cell.
    void requestMenuForCurrentRow();

    ResultTableModel& model_;
    FrozenColumns* frozen_ = nullptr;   // a child: ID and Pin over the scrolling columns
};
