/*
 * Holds the filled result table and a separate list of row marks, and answers the views' questions
 * from the two. New results arrive through showResults, which drops the marks, so setRowMarks has
 * to follow it, not come before. Row changes are announced around the moment table_ changes, which
 * keeps the attached views in step.
 */
#include "ui/result_table_model.h"

#include <utility>

namespace {

const char* const kHeadings[zepa::kResultColumns] = {"ID ",       "Pin",       "Pin State", "Pin State",
                                                     "Pin State", "Pin State", "Pin State", "Pin State"};

}   // namespace

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultTableModel::showResults(const zepa::ResultSet& set)
{
    zepa::ResultTable filled;
    zepa::fillResultList(filled, set);
    // Rows out and rows in, never a reset: the views keep their columns' widths.
    if (table_.rowCount() > 0) {
        // The range is inclusive: going from 3 rows to 5 removes 0 to 2, then inserts 0 to 4. An
        // empty table would give a last row of -1, hence the checks around both steps.
        beginRemoveRows({}, 0, table_.rowCount() - 1);
        table_ = zepa::ResultTable();
        rowMarks_.clear();
        endRemoveRows();
    }
    // Marks may have been set while the table was empty, when the branch above is skipped.
    rowMarks_.clear();
    if (filled.rowCount() > 0) {
        beginInsertRows({}, 0, filled.rowCount() - 1);
        table_ = std::move(filled);
        endInsertRows();
    }
}

void ResultTableModel::setRowMarks(std::vector<zepa::RowMark> marks)
{
    rowMarks_ = std::move(marks);
    // The whole table is named because the mark is served in all columns; without rows there is no
    // valid corner index to send.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {kRowMarkRole, Qt::AccessibleDescriptionRole});
}

zepa::RowMark ResultTableModel::rowMark(int row) const
{
    // The marks may be fewer than the rows, so the bound is their own count, not rowCount().
    return row >= 0 && row < int(rowMarks_.size()) ? rowMarks_[std::size_t(row)] : zepa::RowMark::None;
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_.rowCount();
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : zepa::kResultColumns;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // A cell's tool tip is its whole text, whatever the column's width. A
        // wiring column the row has no text for has no cell at all.
        const std::string text = table_.cellText(index.row(), index.column());
        // An empty ID or Pin still displays as an empty string, but gets no tool tip.
        if (text.empty() && (role == Qt::ToolTipRole || index.column() >= 2))
            return {};
        return QString::fromStdString(text);
    }
    case Qt::AccessibleDescriptionRole:
        if (index.column() == 0)
            return QString::fromStdString(zepa::rowMarkWord(rowMark(index.row())));
        return {};
    case kRowMarkRole:
        return int(rowMark(index.row()));
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= zepa::kResultColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(kHeadings[section]);
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
