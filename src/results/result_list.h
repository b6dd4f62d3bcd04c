#pragma once
// The result list as the rest of the program meets it: the four operations the
// row filling needs of a list control, and reading a cell's text back (the
// reports and the printed report read the list, not the records).

#include "results/result_record.h"

#include <string>
#include <vector>

namespace zepa {

inline constexpr int kResultColumns = 8;   // "ID ", "Pin" and six "Pin State"

class ResultListSink {
public:
    virtual ~ResultListSink() = default;
    virtual void deleteAllRows() = 0;
    virtual void prepareRows(int rowCount) = 0;   // room only; creates no rows
    virtual void insertRow(int row, const std::string& column0Text) = 0;
    virtual void setCellText(int row, int column, const std::string& text) = 0;
};

class ResultCells {
public:
    virtual ~ResultCells() = default;
    // The text of cell (row, column); empty where the cell has none.
    virtual std::string cellText(int row, int column) const = 0;
};

// Rebuilds the whole list from `set`: one row per slot 0..count-1. Wiring texts
// meant for a column beyond the eighth are dropped.
void fillResultList(ResultListSink& list, const ResultSet& set);

// A plain in-memory result list: what the command-line tool and the tests fill.
class ResultTable final : public ResultListSink, public ResultCells {
public:
    void deleteAllRows() override { rows_.clear(); }
    void prepareRows(int rowCount) override { rows_.reserve(std::size_t(rowCount)); }
    void insertRow(int row, const std::string& column0Text) override;
    void setCellText(int row, int column, const std::string& text) override;
    std::string cellText(int row, int column) const override;

    int rowCount() const { return int(rows_.size()); }

private:
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace zepa
