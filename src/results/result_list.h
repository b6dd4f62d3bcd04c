#pragma once
// The result list's texts as the rest of the program meets them: the table the
// row filling writes, and reading a cell's text back (the window's list, the
// reports and the printed report read the table, not the records).

#include "results/result_record.h"

#include <string>
#include <vector>

namespace zepa {

inline constexpr int kResultColumns = 8;   // "ID ", "Pin" and six "Pin State"

class ResultCells {
public:
    virtual ~ResultCells() = default;
    // The text of cell (row, column); empty where the cell has none.
    virtual std::string cellText(int row, int column) const = 0;
};

// The result list's texts: eight columns per row, empty where a cell has none.
class ResultTable final : public ResultCells {
public:
    void deleteAllRows() { rows_.clear(); }
    void prepareRows(int rowCount) { rows_.reserve(std::size_t(rowCount)); }   // room only; creates no rows
    void insertRow(int row, const std::string& column0Text);
    void setCellText(int row, int column, const std::string& text);
    std::string cellText(int row, int column) const override;

    int rowCount() const { return int(rows_.size()); }

private:
    std::vector<std::vector<std::string>> rows_;
};

// Rebuilds the whole table from `set`: one row per slot 0..count-1. Wiring texts
// meant for a column beyond the eighth are dropped.
void fillResultList(ResultTable& list, const ResultSet& set);

}   // namespace zepa
