#pragma once
// The shown results as Qt's views read them: the result table's texts (filled by
// the shared row filling, so every view, report and print reads the same cells)
// and each row's pass or fail mark. The table is the one copy of the rows; the
// list and its frozen ID and Pin columns both show it.

#include "results/reference_tally.h"
#include "results/result_list.h"

#include <QAbstractTableModel>

#include <vector>

class ResultTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The row's mark (zepa::RowMark as an int), in every column. Column 0 also
    // tells it in a word ("PASS", "FAIL") as its accessible description.
    static constexpr int kRowMarkRole = Qt::UserRole + 1;

    explicit ResultTableModel(QObject* parent = nullptr);

    // Rebuilds every row from `set`; the marks go with the old rows.
    void showResults(const zepa::ResultSet& set);
    const zepa::ResultTable& table() const { return table_; }

    // One mark per row (missing rows: none); drawn, never written into the cells.
    void setRowMarks(std::vector<zepa::RowMark> marks);
    zepa::RowMark rowMark(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    zepa::ResultTable table_;
    std::vector<zepa::RowMark> rowMarks_;
};
