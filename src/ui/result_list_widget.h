#pragma once
// The result list control: eight left-aligned columns with grid lines and rows
// 20 pixels high. It shows the window's result table (filled by the shared row
// filling); the row filling may also write it directly.

#include "results/result_list.h"

#include <QTableWidget>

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
};
