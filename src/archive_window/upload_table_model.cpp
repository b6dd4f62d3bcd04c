/*
 * Keeps a growing list of uploads for one filter and adds a page whenever the view asks for more.
 * setFilter() empties the list and asks for the first page with the total, fetchMore() asks for
 * the page after the last row, and takePage() appends what arrives. waiting_ allows one page
 * question at a time and holds back the probe. The probe reads one upload and the count, and
 * starts the list again only if either differs.
 */
#include "archive_window/upload_table_model.h"

#include "archive_service/archive_words.h"

#include "results/local_time.h"

UploadTableModel::UploadTableModel(BackgroundArchive& archive, QObject* parent)
    : QAbstractTableModel(parent), archive_(archive), pages_(new QObject(this)), probe_(new QObject(this))
{}

namespace {

// A new asker in place of `asker`, whose answers on their way go with it.
void renewAsker(QObject*& asker, QObject* parent)
{
    delete asker;
    asker = new QObject(parent);
}

}   // namespace

namespace {

// `limit` uploads from `offset`, and their count when `withTotal`.
auto pageQuestion(const UploadFilter& filter, int offset, int limit, bool withTotal)
{
    // Everything is captured by value, as the question runs on the archive's thread after this
    // function has returned.
    return [filter, offset, limit, withTotal](ResultsArchive& archive) {
        ArchiveAnswer<std::vector<UploadSummary>> uploads = archive.uploads(filter, offset, limit);
        ArchiveAnswer<UploadTableModel::Page> page{uploads.error, {std::move(uploads.value), -1}};
        // The total stays -1 when it was not asked for or the page failed, and takePage() then
        // keeps the one it has.
        if (!page.error && withTotal) {
            const ArchiveAnswer<int> count = archive.uploadCount(filter);
            page.error = count.error;
            page.value.total = count.value;
        }
        return page;
    };
}

}   // namespace

void UploadTableModel::askPage(int offset, int limit, bool withTotal)
{
    archive_.ask(pages_, pageQuestion(filter_, offset, limit, withTotal),
                 [this, offset](const ArchiveAnswer<Page>& page) { takePage(offset, page); });
}

void UploadTableModel::askProbe()
{
    renewAsker(probe_, this);
    archive_.ask(probe_, pageQuestion(filter_, 0, 1, true),
                 [this](const ArchiveAnswer<Page>& probe) { takeProbe(probe); });
}

void UploadTableModel::setFilter(const UploadFilter& filter)
{
    beginResetModel();
    filter_ = filter;
    rows_.clear();
    total_ = -1;
    renewAsker(pages_, this);   // pages of an earlier filter are dropped when they come
    // Set before the reset ends, as views react to that at once and must not ask for a page of
    // their own.
    waiting_ = true;
    endResetModel();
    askPage(0, kPageSize, true);
}

void UploadTableModel::refreshIfChanged()
{
    if (waiting_)
        return;
    askProbe();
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
    static const char* const kTitles[] = {"Time",  "Lot",  "Operator", "Station", "Source",
                                          "Tests", "Pass", "Fail",     "Empty",   "Error"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section]) : QVariant();
}

bool UploadTableModel::canFetchMore(const QModelIndex& parent) const
{
    // With 450 uploads this holds at 200 and 400 rows and ends at 450. Before the first page
    // total_ is -1, so it is false.
    return !parent.isValid() && !waiting_ && total_ > int(rows_.size());
}

void UploadTableModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    waiting_ = true;
    askPage(int(rows_.size()), kPageSize, false);
}

void UploadTableModel::takeProbe(const ArchiveAnswer<Page>& probe)
{
    // While a page is on its way the rows and total are about to change, so comparing with them
    // would tell nothing. A failed probe leaves the list as it is.
    if (waiting_ || probe.error)
        return;
    const std::vector<UploadSummary>& newest = probe.value.uploads;
    // Two empty lists count as equal. The id matters beside the total: one upload gone and a newer
    // one added leave the count alone but change the newest.
    const bool sameNewest = newest.empty() ? rows_.empty() : !rows_.empty() && rows_.front().id == newest.front().id;
    if (probe.value.total != total_ || !sameNewest)
        refresh();
}

void UploadTableModel::takePage(int offset, const ArchiveAnswer<Page>& page)
{
    if (offset != int(rows_.size()))
        return;
    // Still waiting while the rows go in: a view (or Qt's model tester) that
    // asks for more on hearing of them must not ask for this page once more,
    // whose answer would then be dropped and leave the list waiting for ever.
    const std::vector<UploadSummary>& uploads = page.value.uploads;
    if (!uploads.empty()) {
        // The last row is inclusive: 200 rows and a page of 50 announce rows 200 to 249.
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + uploads.size()) - 1);
        rows_.insert(rows_.end(), uploads.begin(), uploads.end());
        endInsertRows();
    }
    // Cleared after a failure too, so that more can be asked for later.
    waiting_ = false;
    if (page.value.total >= 0)
        total_ = page.value.total;
    // Without this canFetchMore() could stay true and the view would ask for the same empty page
    // again and again.
    if (uploads.empty() && !page.error)
        total_ = int(rows_.size());   // the archive holds fewer than it said
    emit pageArrived(page.error ? archiveMessage(page.error, archive_.choice()) : QString());
}
