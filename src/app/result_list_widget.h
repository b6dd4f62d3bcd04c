#pragma once
// The result list control: eight left-aligned columns with grid lines and rows
// 20 pixels high. The shared row filling writes it; the reports read it back.

#include "results/result_list.h"

#include <QTableWidget>

class ResultListWidget final : public QTableWidget, public zepa::ResultListSink, public zepa::ResultCells {
    Q_OBJECT
public:
    explicit ResultListWidget(QWidget* parent = nullptr);

    void deleteAllRows() override;
    void prepareRows(int rowCount) override;
    void insertRow(int row, const std::string& column0Text) override;
    void setCellText(int row, int column, const std::string& text) override;
    std::string cellText(int row, int column) const override;
};
