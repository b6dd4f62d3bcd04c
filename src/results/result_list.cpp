/*
 * Rebuilds the result table from a set of records and gives bounds-checked access to its cells.
 * Writes outside the table are ignored and reads outside it give an empty text, so callers need no
 * checks of their own.
 */
#include "results/result_list.h"

#include "results/result_row.h"

#include <algorithm>

namespace zepa {

void fillResultList(ResultTable& list, const ResultSet& set)
{
    list.deleteAllRows();
    list.prepareRows(kRecordSlots + 1);
    const int count = std::min<int>(set.count, kRecordSlots);
    for (int slot = 0; slot < count; ++slot) {
        // The row must exist before its cells are set, since setCellText() drops text for a
        // missing row.
        list.insertRow(slot, std::string());
        const ResultRow row = buildResultRow(set.records[slot], slot);
        list.setCellText(slot, 0, row.idText);
        list.setCellText(slot, 1, row.pinText);
        // Two columns are taken by the ID and the pin text, so of seven wiring texts the first six
        // are kept.
        const int wiringColumns = std::min<int>(int(row.wiringTexts.size()), kResultColumns - 2);
        for (int i = 0; i < wiringColumns; ++i)
            list.setCellText(slot, 2 + i, row.wiringTexts[std::size_t(i)]);
    }
}

void ResultTable::insertRow(int row, const std::string& column0Text)
{
    // A row equal to rowCount() is allowed and appends; a lower one pushes the later rows down.
    if (row < 0 || row > rowCount())
        return;
    // Each row gets all its columns at once, so the column check in the cell methods is enough to
    // stay inside it.
    auto inserted = rows_.insert(rows_.begin() + row, std::vector<std::string>(kResultColumns));
    inserted->front() = column0Text;
}

void ResultTable::setCellText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kResultColumns)
        return;
    rows_[std::size_t(row)][std::size_t(column)] = text;
}

std::string ResultTable::cellText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kResultColumns)
        return {};
    return rows_[std::size_t(row)][std::size_t(column)];
}

}   // namespace zepa
