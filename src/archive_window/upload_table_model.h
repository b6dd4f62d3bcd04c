#pragma once
// The archive's uploads for a view, newest first, fetched a page at a time as
// the view scrolls; the pages come from the archive's thread, so the window
// never waits for the database.

#include "archive_service/background_archive.h"

#include <QAbstractTableModel>

#include <vector>

class UploadTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Lot, Operator, Station, Source, Tests, Pass, Fail, Empty, Error, ColumnCount };
    static constexpr int kPageSize = 200;
    // One page as the archive's thread reads it.
    struct Page {
        std::vector<UploadSummary> uploads;
        int total = -1;   // the filter's count, when asked for
    };

    explicit UploadTableModel(BackgroundArchive& archive, QObject* parent = nullptr);

    // Shows the uploads `filter` lets through, from the first page on.
    void setFilter(const UploadFilter& filter);
    void refresh() { setFilter(filter_); }
    const UploadFilter& filter() const { return filter_; }
    // Asks whether the newest upload or the count changed (another station
    // archived something) and reads the archive again only then.
    void refreshIfChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    const UploadSummary& upload(int row) const { return rows_[std::size_t(row)]; }
    // The filter's count, once the first page has told it; -1 before.
    int total() const { return total_; }

signals:
    // A page arrived, or failed (then `error` says why).
    void pageArrived(const QString& error);

private:
    // Asks for `limit` uploads from `offset`, and their count when `withTotal`.
    void askPage(int offset, int limit, bool withTotal);
    void askProbe();
    void takePage(int offset, const ArchiveAnswer<Page>& page);
    void takeProbe(const ArchiveAnswer<Page>& probe);

    BackgroundArchive& archive_;
    UploadFilter filter_;
    std::vector<UploadSummary> rows_;
    int total_ = -1;
    // Who asks for the pages of the filter shown, and for the probe asked
    // last: each goes with the question it asked, and its answer with it.
    QObject* pages_ = nullptr;
    QObject* probe_ = nullptr;
    bool waiting_ = false;
};
