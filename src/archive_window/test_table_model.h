#pragma once
// The tests of one upload for the archive window, with their serial numbers,
// which are edited in place: a new serial goes to the archive's thread at once,
// and the answer marks a retest (the serial twice in this lot) or a serial
// already used in another lot, which is kept but warned about. A serial the
// archive cannot take now waits in the local queue and shows so in its cell.

#include "archive_service/background_archive.h"

#include <QAbstractTableModel>

#include <map>
#include <vector>

class TestTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Test, Pins, Verdict, Serial, Note, ColumnCount };

    explicit TestTableModel(BackgroundArchive& archive, QObject* parent = nullptr);

    // Shows the tests of upload `id` of `lot`; 0 shows none.
    void setUpload(std::int64_t id, const QString& lot);
    std::int64_t uploadId() const { return uploadId_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // The tests arrived (or failed: `error` says why).
    void testsArrived(const QString& error);
    // What became of a serial, in words for the status line; `warning` when it needs a look.
    void serialNote(const QString& text, bool warning);

private:
    struct Row {
        StoredTest test;
        QString serial;   // as shown: the stored one, or one typed since
        QString note;
        bool warning = false;
        bool waiting = false;   // the serial is in the local queue, not yet in the archive
    };

    struct Tests {
        std::vector<StoredTest> tests;
        std::map<int, QString> waitingSerials;   // slot -> the serial waiting in the queue
    };
    void takeTests(const ArchiveAnswer<Tests>& tests);
    void takeSerial(const SerialStored& stored);

    BackgroundArchive& archive_;
    std::int64_t uploadId_ = 0;
    QString lot_;
    std::vector<Row> rows_;
    std::map<int, QString> stored_;   // slot -> the serial the archive holds, while a new one is on its way
    QObject* reader_ = nullptr;       // asks for the tests of uploadId_; goes with the question
    bool reading_ = false;            // the tests of uploadId_ are on their way
};
