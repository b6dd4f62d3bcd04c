/*
 * Holds the tests of one upload as table rows and sends edited serials to the archive without
 * waiting for it. setUpload() empties the table and asks for the tests, takeTests() fills it when
 * the answer comes, setData() shows a typed serial at once and sends it off, and takeSerial()
 * settles the cell when its answer arrives. That answer can come late, so it is matched against
 * the upload, the test's slot and the serial now shown. stored_ remembers what a cell falls back
 * to if storing fails.
 */
#include "archive_window/test_table_model.h"

#include "archive_service/archive_words.h"
#include "results/cable_tally.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

TestTableModel::TestTableModel(BackgroundArchive& archive, QObject* parent)
    : QAbstractTableModel(parent), archive_(archive)
{
    connect(&archive_, &BackgroundArchive::serialStored, this, &TestTableModel::takeSerial);
}

namespace {

const QString kWaitingNote = QStringLiteral("waiting for the archive");

QString testName(int slot)
{
    return QStringLiteral("test %1").arg(slot, 3, 10, QLatin1Char('0'));
}

}   // namespace

void TestTableModel::setUpload(std::int64_t id, const QString& lot)
{
    // Showing the same upload again does nothing while its tests are on their way or shown. If the
    // answer left no rows, the same id asks once more.
    if (id == uploadId_ && (id == 0 || reading_ || !rows_.empty()))
        return;
    beginResetModel();
    uploadId_ = id;
    lot_ = lot;
    rows_.clear();
    stored_.clear();
    endResetModel();
    // An answer for an upload no longer shown goes with its asker.
    delete reader_;
    reader_ = new QObject(this);
    reading_ = id != 0;
    if (id == 0)
        return;
    // The question gets its own copies of the id, queue folder and location, since it runs on the
    // archive's thread and must not read the model.
    archive_.ask(
        reader_,
        [id, folder = archive_.queueFolder(), location = archive_.choice().location](ResultsArchive& archive) {
            TestSelection selection;
            selection.uploadId = id;
            ArchiveAnswer<std::vector<StoredTest>> stored = archive.tests(selection);
            ArchiveAnswer<Tests> tests{stored.error, {std::move(stored.value), {}}};
            // What was typed and waits in the queue is what the tests will carry.
            tests.value.waitingSerials = waitingSerialsOf(folder, location, id);
            return tests;
        },
        [this](const ArchiveAnswer<Tests>& tests) { takeTests(tests); });
}

void TestTableModel::takeTests(const ArchiveAnswer<Tests>& answer)
{
    // Cleared on failure too, so that setUpload() can ask for the same upload again.
    reading_ = false;
    beginResetModel();
    rows_.clear();
    const Tests& tests = answer.value;
    for (const StoredTest& test : tests.tests) {
        Row row{test, QString::fromStdString(test.serial), {}, false, false};
        if (const auto waiting = tests.waitingSerials.find(test.slot); waiting != tests.waitingSerials.end()) {
            // The queued serial hides the archive's one, which stays available in row.test.
            row.serial = waiting->second;
            row.note = kWaitingNote;
            row.waiting = true;
        }
        rows_.push_back(row);
    }
    endResetModel();
    // Sent after the reset, when listeners can already read the new rows. An empty text means
    // success.
    emit testsArrived(answer.error ? archiveMessage(answer.error, archive_.choice()) : QString());
}

int TestTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TestTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TestTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    const StoredTest& test = row.test;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case Test:
            return QStringLiteral("%1").arg(test.slot, 3, 10, QLatin1Char('0'));
        case Pins:
            // Neither special value is a count of pins, so the cell stays blank; other counts are
            // capped at kMaxPins.
            if (test.pinCount == zepa::kEmptyPinCount || test.pinCount == zepa::kDamagedPinCount)
                return QString();
            return std::min(test.pinCount, zepa::kMaxPins);
        case Verdict:
            return QString::fromLatin1(zepa::verdictName(test.verdict));
        case Serial:
            // Only the display gets the suffix. The editor is given the plain serial, or "
            // (waiting)" would be edited and stored as part of it.
            if (role == Qt::DisplayRole && row.waiting)
                return row.serial.isEmpty() ? QStringLiteral("(none, waiting)")
                                            : row.serial + QStringLiteral(" (waiting)");
            return row.serial;
        case Note:
            return row.note;
        }
    }
    if (role == Qt::DecorationRole && index.column() == Note && row.warning)
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    if (role == Qt::FontRole && index.column() == Serial && row.waiting) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    if (role == Qt::ToolTipRole && index.column() == Serial && row.waiting)
        return QStringLiteral("Kept in the local queue: stored as soon as the archive can be written");
    if (role == Qt::ToolTipRole && index.column() == Serial)
        return QStringLiteral("Type or scan the cable's serial number; Enter stores it and goes to the next test");
    if (role == Qt::ToolTipRole && index.column() == Note && !row.note.isEmpty())
        return row.note;
    return {};
}

QVariant TestTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles stand in the order of Column, as the section number picks one.
    static const char* const kTitles[ColumnCount] = {"Test", "Pins", "Verdict", "Serial", "Note"};
    return QString::fromLatin1(kTitles[section]);
}

Qt::ItemFlags TestTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == Serial)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TestTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != Serial || index.row() >= int(rows_.size()))
        return false;
    Row& row = rows_[std::size_t(index.row())];
    const QString serial = value.toString().trimmed();
    // Compared after trimming: leaving the editor unchanged, or adding only blanks around the
    // text, stores nothing and still counts as success.
    if (serial == row.serial)
        return true;
    if (const std::optional<QString> problem = serialProblem(serial)) {
        emit serialNote(*problem, true);
        return false;
    }
    // try_emplace keeps the first entry. With A in the cell, typing B and then C before an answer
    // leaves A here, because B was not confirmed and is no value to go back to.
    stored_.try_emplace(row.test.slot, row.serial);
    row.serial = serial;
    row.note = QStringLiteral("storing...");
    row.warning = false;
    row.waiting = false;
    emit dataChanged(this->index(index.row(), Serial), this->index(index.row(), Note));
    // The row already holds the new serial here, as takeSerial() takes an answer only if it
    // matches the cell.
    archive_.setSerial(uploadId_, row.test.slot, serial);
    return true;
}

void TestTableModel::takeSerial(const SerialStored& stored)
{
    if (stored.uploadId != uploadId_)
        return;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        if (row.test.slot != stored.slot)
            continue;
        if (row.serial != stored.serial)
            return;   // typed over again meanwhile: the later answer counts
        const QString test = testName(stored.slot);
        QString error = archiveMessage(stored.error, archive_.choice());
        if (stored.queueError)
            error += QStringLiteral("\nIt could not be kept in the local queue either: ") + *stored.queueError;
        row.waiting = stored.waiting;
        // Tested before the error, as a waiting serial can come with the error that kept it out of
        // the archive. In the other order the cell would be rolled back although the serial is
        // kept.
        if (stored.waiting) {
            // Kept: it stays in the cell and goes in once the archive answers.
            row.note = kWaitingNote;
            row.warning = false;
            emit serialNote(QStringLiteral("The serial of %1 waits in the local queue until the archive can be "
                                           "written: %2")
                                .arg(test, error),
                            true);
        } else if (stored.error) {
            // Puts back the serial the cell had before the first unanswered edit.
            const auto before = stored_.find(stored.slot);
            if (before != stored_.end())
                row.serial = before->second;
            row.note.clear();
            row.warning = false;
            emit serialNote(QStringLiteral("The serial of %1 was not stored: %2").arg(test, error), true);
        } else {
            // Splits the uses of the serial by lot. Two judging tests in this lot and one use in
            // WO-2 give judgingInThisLot 2 and otherLots WO-2; if isRetest() agrees, the note
            // reads "retest; also in lot WO-2".
            QStringList otherLots;
            int judgingInThisLot = 0;
            for (const SerialUse& use : stored.use) {
                if (use.lot == lot_)
                    judgingInThisLot = use.judgingTests;
                else
                    otherLots << (use.lot.isEmpty() ? QStringLiteral("(no lot)") : use.lot);
            }
            // A retest as the lot report counts it.
            const bool retest = zepa::isRetest(row.test.verdict, judgingInThisLot);
            QStringList notes;
            if (retest)
                notes << QStringLiteral("retest");
            if (!otherLots.isEmpty())
                notes << QStringLiteral("also in lot %1").arg(otherLots.join(QStringLiteral(", ")));
            row.note = notes.join(QStringLiteral("; "));
            row.warning = !otherLots.isEmpty();
            // One message per answer: use in another lot comes before the empty serial and the
            // plain success.
            if (row.warning)
                emit serialNote(QStringLiteral("Serial %1 of %2 is already used in lot %3: stored all the same")
                                    .arg(stored.serial, test, otherLots.join(QStringLiteral(", "))),
                                true);
            else if (stored.serial.isEmpty())
                emit serialNote(QStringLiteral("The serial of %1 is taken away.").arg(test), false);
            else
                emit serialNote(QStringLiteral("Serial %1 stored for %2%3.")
                                    .arg(stored.serial, test, retest ? QStringLiteral(" (a retest)") : QString()),
                                false);
        }
        // The answer settles the edit, so the next one must record its own starting serial.
        stored_.erase(stored.slot);
        emit dataChanged(index(int(i), Serial), index(int(i), Note));
        return;
    }
}
