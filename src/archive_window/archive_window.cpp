/*
 * Shows the archive's uploads with the tests of the chosen one, and runs filtering, opening,
 * importing and report requests from there. Filter fields lead through applyFilters to the upload
 * model, whose pageArrived brings showStatus; that writes the count and settles the current row,
 * and the current row decides which tests are shown. Opening and importing are lambdas handed to
 * archive_.ask, with the answer taken in a second callback. Nothing is loaded on construction: the
 * first showEvent starts the first read, and the refresh timer runs only between show and hide.
 */
#include "archive_window/archive_window.h"
#include "ui/screen_fit.h"

#include "archive_service/archive_words.h"
#include "archive_service/result_file_import.h"
#include "archive_window/archive_date_box.h"

#include "archive_window/serial_delegate.h"
#include "archive_window/station_form.h"
#include "archive_window/test_table_model.h"
#include "archive_window/upload_table_model.h"
#include "files/file_filters.h"
#include "ui/elided_label.h"
#include "ui/user_prompts.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

ArchiveWindow::ArchiveWindow(BackgroundArchive& archive, QWidget* parent)
    : QDialog(parent, Qt::Window), archive_(archive)
{
    setObjectName(QStringLiteral("archiveWindow"));
    setWindowTitle(tr("Results archive - %1").arg(archiveName(archive_.choice())));
    setAcceptDrops(true);

    lotItem_ = new QPushButton(this);
    lotItem_->setObjectName(QStringLiteral("lotItem"));
    lotItem_->setFlat(true);
    lotItem_->setToolTip(QStringLiteral("The lot, operator and station new uploads and imports are filed under"));
    connect(lotItem_, &QPushButton::clicked, this, &ArchiveWindow::stationFormRequested);

    model_ = new UploadTableModel(archive_, this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("uploads"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list is read-only, so Enter and a double click are free to open the upload through
    // activated.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves between the window's controls, as in the main window's list;
    // the arrows choose an upload.
    view_->setTabKeyNavigation(false);
    view_->setAlternatingRowColors(true);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setStretchLastSection(false);
    // The source column takes the width the others leave, which is why showStatus never sizes it
    // to its contents.
    view_->horizontalHeader()->setSectionResizeMode(UploadTableModel::Source, QHeaderView::Stretch);
    view_->setToolTip(QStringLiteral("Enter or a double click opens the upload in the main window"));
    connect(view_, &QTableView::activated, this, [this] { openCurrent(); });

    testModel_ = new TestTableModel(archive_, this);
    testView_ = new QTableView(this);
    testView_->setObjectName(QStringLiteral("tests"));
    testView_->setModel(testModel_);
    testView_->setItemDelegateForColumn(TestTableModel::Serial, new SerialDelegate(*testView_));
    // Single cells are selected here, unlike the rows above, because the current cell is where the
    // next serial number is typed.
    testView_->setSelectionBehavior(QAbstractItemView::SelectItems);
    testView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A scanner's first character starts the edit, as typing does.
    testView_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::DoubleClicked);
    testView_->verticalHeader()->hide();
    testView_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    testView_->horizontalHeader()->setStretchLastSection(true);
    testView_->setToolTip(
        QStringLiteral("Type or scan each cable's serial number; Enter stores it and goes to the "
                       "next test. The same serial twice in a lot marks a retest."));
    auto* testsLabel = new QLabel(QStringLiteral("Tests of the chosen upload and their &serial numbers:"), this);
    testsLabel->setBuddy(testView_);
    // The connection has to follow setModel, which gives the view a new selection model.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ArchiveWindow::showTestsOfCurrent);
    // An error is shown but does not end the handler: the columns are still sized, and the first
    // serial cell becomes current if there are rows. A scan can then start at the first test once
    // the table has the focus.
    connect(testModel_, &TestTableModel::testsArrived, this, [this](const QString& error) {
        if (!error.isEmpty())
            status_->setText(error);
        testView_->resizeColumnsToContents();
        // Room for a typical barcode before anything is scanned.
        testView_->setColumnWidth(TestTableModel::Serial, std::max(testView_->columnWidth(TestTableModel::Serial),
                                                                   testView_->fontMetrics().horizontalAdvance(
                                                                       QStringLiteral("WO-4711-000000000"))));
        if (testModel_->rowCount() > 0)
            testView_->setCurrentIndex(testModel_->index(0, TestTableModel::Serial));
    });
    connect(testModel_, &TestTableModel::serialNote, this, [this](const QString& text, bool warning) {
        status_->setText(warning ? QStringLiteral("Warning: ") + text : text);
    });

    auto* importButton = new QPushButton(QStringLiteral("&Import..."), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    importButton->setToolTip(
        QStringLiteral("Take result files into the archive under the current lot "
                       "(result files dropped on this window are taken in too)"));
    connect(importButton, &QPushButton::clicked, this, &ArchiveWindow::chooseFilesToImport);
    auto* openButton = new QPushButton(QStringLiteral("&Open"), this);
    openButton->setObjectName(QStringLiteral("openButton"));
    openButton->setToolTip(QStringLiteral("Show the chosen upload in the main window (Enter)"));
    connect(openButton, &QPushButton::clicked, this, &ArchiveWindow::openCurrent);
    auto* refreshButton = new QPushButton(QStringLiteral("&Refresh"), this);
    refreshButton->setToolTip(QStringLiteral("Read the archive again (F5)"));
    refreshButton->setShortcut(QKeySequence(Qt::Key_F5));
    connect(refreshButton, &QPushButton::clicked, this, &ArchiveWindow::refresh);
    // Only set up here; showEvent starts it and hideEvent stops it. Its ticks call
    // refreshIfChanged, whereas F5 and the button go through refresh.
    autoRefresh_ = new QTimer(this);
    autoRefresh_->setInterval(kArchiveAutoRefreshMs);
    connect(autoRefresh_, &QTimer::timeout, model_, &UploadTableModel::refreshIfChanged);
    auto* reportButton = new QPushButton(QStringLiteral("Print lot r&eport..."), this);
    reportButton->setObjectName(QStringLiteral("lotReportButton"));
    reportButton->setToolTip(
        QStringLiteral("Print the report of the chosen upload's lot: counts, yields, faults by "
                       "kind and each failed test (Ctrl+P)"));
    connect(reportButton, &QPushButton::clicked, this, [this] { requestLotReport(false); });
    auto* previewButton = new QPushButton(QStringLiteral("Pre&view lot report..."), this);
    previewButton->setObjectName(QStringLiteral("lotReportPreviewButton"));
    previewButton->setToolTip(QStringLiteral("Show the lot report's pages before printing (Ctrl+Shift+P)"));
    connect(previewButton, &QPushButton::clicked, this, [this] { requestLotReport(true); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this), &QShortcut::activated, this,
            [this] { requestLotReport(false); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), this), &QShortcut::activated, this,
            [this] { requestLotReport(true); });
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setToolTip(QStringLiteral("Close the archive window (Escape)"));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // Enter belongs to the list (it opens the upload), never to a button.
    for (QPushButton* button :
         {lotItem_, importButton, openButton, refreshButton, reportButton, previewButton, closeButton})
        button->setAutoDefault(false);

    // However long a message, the window keeps its width: the whole text is in the tip.
    status_ = new ElidedLabel(this);
    status_->setObjectName(QStringLiteral("archiveStatus"));

    auto* top = new QHBoxLayout;
    top->addWidget(lotItem_);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(importButton);
    buttons->addWidget(refreshButton);
    buttons->addWidget(reportButton);
    buttons->addWidget(previewButton);
    buttons->addWidget(openButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buildFilters());
    auto* testsPane = new QWidget(this);
    auto* testsLayout = new QVBoxLayout(testsPane);
    testsLayout->setContentsMargins(0, 0, 0, 0);
    testsLayout->addWidget(testsLabel);
    testsLayout->addWidget(testView_, 1);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(view_);
    splitter->addWidget(testsPane);
    // The weights favour the upload list over the tests when the height is shared out, and neither
    // pane can be dragged down to nothing.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resizeWithinScreen(*this, QSize(980, 680));

    connect(model_, &UploadTableModel::pageArrived, this, &ArchiveWindow::showStatus);
    // A reset clears the view's current index, so the chosen upload's id is noted just before it,
    // for showStatus to find again.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &ArchiveWindow::rememberCurrent);
}

// Creates the filter fields and their delay timer and returns the grid without a parent; the
// caller's layout takes it over. Text and day changes go through the timer, while the check boxes
// apply the filter at once.
QGridLayout* ArchiveWindow::buildFilters()
{
    filterDelay_ = new QTimer(this);
    auto* grid = new QGridLayout;
    const auto lineFilter = [this](const char* name, const QString& tip) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setClearButtonEnabled(true);
        edit->setToolTip(tip);
        // Starting a running timer restarts it, so each key puts the filter off again.
        connect(edit, &QLineEdit::textChanged, this, [this] { filterDelay_->start(); });
        return edit;
    };
    lotFilter_ = lineFilter("lotFilter", tr("Only lots whose name holds this text"));
    operatorFilter_ = lineFilter("operatorFilter", QStringLiteral("Only uploads of this operator"));
    stationFilter_ = lineFilter("stationFilter", QStringLiteral("Only uploads of this station"));
    // The check box and the date box come back through references to pointers, so one lambda fills
    // both members of the since pair and of the until pair.
    const auto dateFilter = [this](const char* name, const QString& text, const QString& tip, QCheckBox*& on,
                                   ArchiveDateBox*& date) {
        on = new QCheckBox(text, this);
        on->setObjectName(QString::fromLatin1(name) + QStringLiteral("On"));
        on->setToolTip(tip);
        date = new ArchiveDateBox(QDate::currentDate(), this);
        date->setObjectName(QString::fromLatin1(name));
        // The check box starts unchecked and emits toggled only on a change, so the matching
        // disabled state is set by hand.
        date->setEnabled(false);
        date->setToolTip(tip + tr(" (2026-12-18 or 20261218)"));
        connect(on, &QCheckBox::toggled, date, &QWidget::setEnabled);
        connect(on, &QCheckBox::toggled, this, &ArchiveWindow::applyFilters);
        connect(date, &ArchiveDateBox::dateChanged, this, [this] { filterDelay_->start(); });
    };
    dateFilter("since", QStringLiteral("Sin&ce:"), QStringLiteral("Only uploads taken on or after this day"), sinceOn_,
               since_);
    dateFilter("until", QStringLiteral("U&ntil:"), QStringLiteral("Only uploads taken on or before this day"), untilOn_,
               until_);
    failedOnly_ = new QCheckBox(QStringLiteral("Has &failures"), this);
    failedOnly_->setObjectName(QStringLiteral("failedOnly"));
    failedOnly_->setToolTip(QStringLiteral("Only uploads with a FAIL or ERROR test"));
    connect(failedOnly_, &QCheckBox::toggled, this, &ArchiveWindow::applyFilters);

    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("&Lot:"), lotFilter_), 0, 0);
    grid->addWidget(lotFilter_, 0, 1);
    grid->addWidget(label(QStringLiteral("O&perator:"), operatorFilter_), 0, 2);
    grid->addWidget(operatorFilter_, 0, 3);
    grid->addWidget(label(QStringLiteral("S&tation:"), stationFilter_), 0, 4);
    grid->addWidget(stationFilter_, 0, 5);
    grid->addWidget(sinceOn_, 1, 0);
    grid->addWidget(since_, 1, 1);
    grid->addWidget(untilOn_, 1, 2);
    grid->addWidget(until_, 1, 3);
    grid->addWidget(failedOnly_, 1, 4, 1, 2);

    // Typing runs the filter once it pauses, not at every key.
    filterDelay_->setSingleShot(true);
    // With keys at 0, 100 and 200 ms the filter runs once, at about 450 ms.
    filterDelay_->setInterval(250);
    connect(filterDelay_, &QTimer::timeout, this, &ArchiveWindow::applyFilters);
    return grid;
}

void ArchiveWindow::setStationIdentity(const StationIdentity& identity)
{
    identity_ = identity;
    lotItem_->setText(lotItemText(identity.lot));
}

// Builds a complete filter from the fields each time and hands it to the model. A checked day that
// cannot be read ends the method before anything is changed, so the list and the tests both stay.
void ArchiveWindow::applyFilters()
{
    // A check box can bring us here while typing is still being waited for; without the stop the
    // same filter would run a second time.
    filterDelay_->stop();
    UploadFilter filter;
    // An empty field becomes nullopt, so it sets no condition rather than asking for an empty
    // name.
    const auto text = [](const QLineEdit* edit) {
        return edit->text().isEmpty() ? std::optional<QString>() : std::optional<QString>(edit->text());
    };
    filter.lotContaining = text(lotFilter_);
    filter.operatorName = text(operatorFilter_);
    filter.station = text(stationFilter_);
    // A day half typed keeps the list as it is until it is a day.
    const std::optional<QDate> since = since_->date();
    const std::optional<QDate> until = until_->date();
    // Only a checked box can hold the filter back; what an unchecked one contains does not matter.
    if ((sinceOn_->isChecked() && !since) || (untilOn_->isChecked() && !until))
        return;
    if (sinceOn_->isChecked())
        filter.since = QDateTime(*since, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    // The bound is the local midnight that ends the chosen day: for 2026-12-18 it is 2026-12-19
    // 00:00, so the whole of the 18th lies before it. Adding a calendar day instead of 86400
    // seconds keeps this right on days when the clocks change.
    if (untilOn_->isChecked())
        filter.before = QDateTime(until->addDays(1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    filter.failedOnly = failedOnly_->isChecked();
    // The tests shown belong to an upload of the list: none until the new list
    // has chosen one (the same again when it passes the filter).
    testModel_->setUpload(0, {});
    model_->setFilter(filter);
}

// Runs when the model reports a page or an error. After a page it restores the upload chosen
// before the reset, or else takes the first row, and then brings the tests into line.
void ArchiveWindow::showStatus(const QString& error)
{
    if (!error.isEmpty()) {
        status_->setText(error);
        // applyFilters has emptied the tests already. If the list kept its current row, no row
        // change will fill them again, so it is done here.
        showTestsOfCurrent();
        return;
    }
    const int total = model_->total();
    QString text = total == 1 ? QStringLiteral("1 upload") : QStringLiteral("%1 uploads").arg(total);
    // The text comes from the model's filter, not from the field, which may have been typed in
    // since. Three uploads filtered by WO give: 3 uploads matching "WO".
    if (const std::optional<QString>& part = model_->filter().lotContaining)
        text += tr(" matching \"%1\"").arg(*part);
    if (!importOutcome_.isEmpty())
        text += QStringLiteral(". ") + importOutcome_;
    status_->setText(text);
    // A row that is already current wins over the remembered one. Otherwise the rows present are
    // searched for the id.
    if (keepCurrent_ != 0 && !view_->currentIndex().isValid()) {
        for (int row = 0; row < model_->rowCount(); ++row) {
            if (model_->upload(row).id == keepCurrent_) {
                view_->setCurrentIndex(model_->index(row, 0));
                break;
            }
        }
        // Cleared even when the upload was not found, so a later page cannot pull the selection
        // back to it.
        keepCurrent_ = 0;
    }
    // Reached without a current row when nothing was remembered or the remembered upload is not in
    // the list. Column widths are set only here, so a refresh that finds its upload again leaves
    // widths the user has dragged.
    if (!view_->currentIndex().isValid() && model_->rowCount() > 0) {
        view_->setCurrentIndex(model_->index(0, 0));
        // The first page sets the columns' widths; the source takes what is left.
        for (int column = 0; column < UploadTableModel::Source; ++column)
            view_->resizeColumnToContents(column);
        // The two loops step around Source. A new column is sized only if it stands before Source
        // or from Tests onwards.
        for (int column = UploadTableModel::Tests; column < UploadTableModel::ColumnCount; ++column)
            view_->resizeColumnToContents(column);
    }
    // A list that came back without the upload chosen before shows no tests of it.
    showTestsOfCurrent();
}

void ArchiveWindow::openCurrent()
{
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid())
        return;
    // Each request gets its own context object, and deleting the previous one drops an answer
    // still awaited. Two quick opens therefore show the second upload only.
    delete opener_;
    opener_ = new QObject(this);
    // The id is read here and captured by value, because the first lambda runs on the archive's
    // thread, where the model must not be touched.
    archive_.ask(
        opener_, [id = model_->upload(current.row()).id](ResultsArchive& archive) { return archive.upload(id); },
        [this](const ArchiveAnswer<ArchivedUpload>& upload) { takeUpload(upload); });
}

void ArchiveWindow::takeUpload(const ArchiveAnswer<ArchivedUpload>& answer)
{
    if (answer.error) {
        status_->setText(archiveMessage(answer.error, archive_.choice()));
        return;
    }
    const ArchivedUpload& upload = answer.value;
    const QString lot = upload.summary.lot.isEmpty() ? QString() : QStringLiteral(", lot ") + upload.summary.lot;
    // The title reads like "Archived upload 17, lot WO-4711", or ends after the number when there
    // is no lot. The lot is inserted last, so a percent sign and digit inside it are not taken for
    // a placeholder.
    emit openUpload(upload.set, QStringLiteral("Archived upload %1%2").arg(upload.summary.id).arg(lot),
                    upload.summary.reference);
}

void ArchiveWindow::showTestsOfCurrent()
{
    const QModelIndex current = view_->currentIndex();
    // The row is checked against the model before it is read. Without a usable row the tests table
    // gets id 0, which stands for no upload.
    if (!current.isValid() || current.row() >= model_->rowCount()) {
        testModel_->setUpload(0, {});
        return;
    }
    const UploadSummary& upload = model_->upload(current.row());
    testModel_->setUpload(upload.id, upload.lot);
}

void ArchiveWindow::requestLotReport(bool preview)
{
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || current.row() >= model_->rowCount()) {
        status_->setText(QStringLiteral("Choose an upload of the lot to report on."));
        return;
    }
    // The lot is that of the current upload, not the lot filter's text nor the lot new imports are
    // filed under.
    emit lotReportRequested(model_->upload(current.row()).lot, preview);
}

void ArchiveWindow::refresh()
{
    // Reads again with the filter last applied; text still waiting in the fields comes in through
    // its own timer.
    model_->refresh();
}

void ArchiveWindow::setAutoRefreshInterval(int ms)
{
    // On a hidden window this does not start the timer; the new interval counts from the next
    // show.
    autoRefresh_->setInterval(ms);
}

void ArchiveWindow::rememberCurrent()
{
    const QModelIndex current = view_->currentIndex();
    keepCurrent_ = current.isValid() ? model_->upload(current.row()).id : 0;
}

void ArchiveWindow::chooseFilesToImport()
{
    const QString path = UserPrompts::current().openFileName(
        this, QString::fromStdString(zepa::toQtFilterString(zepa::kOpenFilterList)));
    // An empty path means the prompt was cancelled.
    if (!path.isEmpty())
        importFiles({path});
}

// Returns before the files are read; the outcome arrives in the second callback. The identity and
// the time are taken once, so all files of one import share them even if the lot is changed
// meanwhile.
void ArchiveWindow::importFiles(const QStringList& paths)
{
    const zepa::UploadIdentity identity = uploadIdentityOf(identity_, QDateTime::currentSecsSinceEpoch());
    // Otherwise a page arriving during this import would show the previous import's outcome beside
    // its count.
    importOutcome_.clear();
    status_->setText(QStringLiteral("Importing..."));
    archive_.ask(
        this, [paths, identity](ResultsArchive& archive) { return importResultFiles(archive, paths, identity); },
        [this](const ArchiveAnswer<FilesImported>& answer) {
            // The import's outcome stays beside the count that the refresh brings.
            const FilesImported& files = answer.value;
            importOutcome_ = QStringLiteral("Imported %1, already archived %2.").arg(files.imported).arg(files.already);
            // An archive error takes precedence over the note on an unreadable file. The counts
            // stand before either, as in: Imported 2, already archived 1. notes.txt is not a
            // result file that can be read.
            if (answer.error)
                importOutcome_ += QLatin1Char(' ') + archiveMessage(answer.error, archive_.choice());
            else if (!files.unreadableFile.isEmpty())
                importOutcome_ +=
                    QLatin1Char(' ')
                    + QStringLiteral("%1 is not a result file that can be read.").arg(files.unreadableFile);
            status_->setText(importOutcome_);
            // The outcome must be stored before this, since showStatus appends it when the page
            // arrives. The list is read again after an error too.
            model_->refresh();
        },
        ArchiveAccess::Write);
}

void ArchiveWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Links of any kind are let in here; dropEvent sorts out which are local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ArchiveWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // From two local files and a web link the two files are imported; a drop without local files
    // is not accepted.
    if (!paths.isEmpty()) {
        importFiles(paths);
        event->acceptProposedAction();
    }
}

void ArchiveWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first show has no list yet and applies the filters to get one. Later shows keep the
    // filter and only read again, which also makes up for the ticks missed while hidden.
    if (!shownOnce_) {
        shownOnce_ = true;
        applyFilters();
    } else {
        refresh();
    }
    autoRefresh_->start();
}

void ArchiveWindow::hideEvent(QHideEvent* event)
{
    // A hidden window stops asking the archive for changes.
    autoRefresh_->stop();
    QDialog::hideEvent(event);
}
