/*
 * Shows uploads as a table that loads page by page from the background archive. setFilter empties
 * the rows and asks for the first page, fetchMore asks for the next, and takePage appends what
 * comes back. waiting_ marks a page on its way, and ticket_ ties an answer to the filter it was
 * asked for. Probes sent by refreshIfChanged carry negative tickets, which is how takePage tells
 * them from pages.
 */
#include "archive/upload_table_model.h"

#include "results/local_time.h"

UploadTableModel::UploadTableModel(BackgroundArchive& archive, QObject* parent)
    : QAbstractTableModel(parent), archive_(archive)
{
    connect(&archive_, &BackgroundArchive::pageReady, this, &UploadTableModel::takePage);
}

void UploadTableModel::setFilter(const UploadFilter& filter)
{
    beginResetModel();
    filter_ = filter;
    rows_.clear();
    // -1 stands for a count not known yet; canFetchMore then answers no, since -1 is not above any
    // row count.
    total_ = -1;
    ++ticket_;   // pages of an earlier filter are dropped when they come
    waiting_ = true;
    endResetModel();
    archive_.requestPage(ticket_, filter_, 0, kPageSize, true);
}

void UploadTableModel::refreshIfChanged()
{
    if (waiting_)
        return;
    // Steps down to -1000000 and then starts again at -1, so probe tickets keep clear of the page
    // tickets. One row and the count are enough for takePage to compare.
    probeTicket_ = probeTicket_ <= -1000000 ? -1 : probeTicket_ - 1;
    archive_.requestPage(probeTicket_, filter_, 0, 1, true);
}

int UploadTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int UploadTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UploadTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const UploadSummary& upload = rows_[std::size_t(index.row())];
    // Tests and the columns after it hold numbers, so this test leans on the order of Column.
    if (role == Qt::TextAlignmentRole && index.column() >= Tests)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == Source)
        return upload.source;
    if (role != Qt::DisplayRole)
        return {};
    switch (Column(index.column())) {
    case Time:
        return QString::fromStdString(zepa::formatLocalTime(upload.takenAt, "%Y-%m-%d %H:%M:%S"));
    case Lot:
        return upload.lot;
    case Operator:
        return upload.operatorName;
    case Station:
        return upload.station;
    case Source:
        return upload.source;
    case Tests:
        return upload.tests;
    case Pass:
        return upload.counts.pass;
    case Fail:
        return upload.counts.fail;
    case Empty:
        return upload.counts.empty;
    case Error:
        return upload.counts.error;
    case ColumnCount:
        break;
    }
    return {};
}

QVariant UploadTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by Column, so the titles must keep its order and number.
    static const char* const kTitles[] = {"Time",  "Lot",  "Operator", "Station", "Source",
                                          "Tests", "Pass", "Fail",     "Empty",   "Error"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section]) : QVariant();
}

bool UploadTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !waiting_ && total_ > int(rows_.size());
}

void UploadTableModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    waiting_ = true;
    archive_.requestPage(ticket_, filter_, int(rows_.size()), kPageSize, false);
}

void UploadTableModel::takePage(const ArchivePage& page)
{
    if (page.ticket < 0) {
        // An answer is ignored when a newer probe has gone out, a page is on its way or the probe
        // failed; the rows shown then stay as they are.
        if (page.ticket != probeTicket_ || waiting_ || !page.error.isEmpty())
            return;
        // The count alone would miss one upload gone and another added: 50 stays 50, but the
        // newest id differs. Two empty lists count as the same.
        const bool sameNewest =
            page.uploads.empty() ? rows_.empty() : !rows_.empty() && rows_.front().id == page.uploads.front().id;
        if (page.total != total_ || !sameNewest)
            refresh();
        return;
    }
    // A page fits only where the list now ends: with 200 rows held, one from offset 0 or 400 is
    // dropped.
    if (page.ticket != ticket_ || page.offset != int(rows_.size()))
        return;
    // Still waiting while the rows go in: a view (or Qt's model tester) that
    // asks for more on hearing of them must not ask for this page once more,
    // whose answer would then be dropped and leave the list waiting for ever.
    if (!page.uploads.empty()) {
        // The last row is inclusive: 200 rows held and 50 new ones give 200 to 249.
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.uploads.size()) - 1);
        rows_.insert(rows_.end(), page.uploads.begin(), page.uploads.end());
        endInsertRows();
    }
    waiting_ = false;
    if (page.total >= 0)
        total_ = page.total;
    // Otherwise canFetchMore would go on saying yes and the same empty page be asked for again and
    // again. After an error the count stays, so fetchMore can try once more.
    if (page.uploads.empty() && page.error.isEmpty())
        total_ = int(rows_.size());   // the archive holds fewer than it said
    emit pageArrived(page.error);
}
