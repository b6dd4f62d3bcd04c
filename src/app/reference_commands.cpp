// The main window's reference and wiring inspector: the result list's context
// menu, the pass and fail marks with their count in the status bar, and the one
// inspector window that follows the list's current row.

#include "app/zepa_dlg.h"
#include "inspect/reference_options.h"
#include "inspect/test_inspection.h"
#include "inspect/wiring_inspector.h"
#include "results/reference_tally.h"
#include "results/result_row.h"
#include "ui/fitted_label.h"
#include "ui/result_list_widget.h"
#include "ui/result_table_model.h"

#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include <algorithm>

namespace {

// Names the menu's entries by what they offer.
QString actionNameOf(zepa::ReferenceOption::Offer offer)
{
    using Offer = zepa::ReferenceOption::Offer;
    switch (offer) {
    case Offer::ThisTest:
        return QStringLiteral("useTestAsReferenceAction");
    case Offer::CurrentTest:
        return QStringLiteral("keepReferenceAction");
    case Offer::Straight:
        return QStringLiteral("straightReferenceAction");
    case Offer::StraightWithGround:
        return QStringLiteral("straightWithGroundReferenceAction");
    case Offer::None:
        break;
    }
    // None ends up here, as would a value outside the enum.
    return QStringLiteral("noReferenceAction");
}

}   // namespace

// Needs the status bar, the list and the list's model in place. The current row is followed
// through the selection model the list has now; setting another model on the list would bring a
// new selection model without this connection.
void CZepaDlg::connectReferenceCommands()
{
    referenceSummary_ = new FittedLabel(statusBar_);
    referenceSummary_->setObjectName(QStringLiteral("referenceSummary"));
    statusBar_->addWidget(referenceSummary_, 1);

    connect(resultList_, &ResultListWidget::rowOpened, this, &CZepaDlg::openInspector);
    connect(resultList_, &ResultListWidget::rowMenuRequested, this, &CZepaDlg::showListMenu);
    connect(resultList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // The inspector is made on first use, so it may not exist yet. The row is -1 when
                // the list loses its current row, as when it is emptied.
                if (inspector_ && inspector_->isVisible() && current.row() >= 0)
                    showRowInInspector(current.row());
            });
}

// Choices from the list's menu and from the inspector both arrive here, so the marks, the count
// and an open inspector change together.
void CZepaDlg::chooseReference(const zepa::ReferenceChoice& choice)
{
    reference_ = choice;
    applyReference();
}

// Works from the present result set and reference, so it must run again whenever either changes.
// Marks and summary come from one tally and therefore agree.
void CZepaDlg::applyReference()
{
    const zepa::ReferenceTally tally = zepa::tallyAgainst(resultSet_, reference_);
    resultModel_->setRowMarks(tally.marks);
    referenceSummary_->setForms({QString::fromStdString(zepa::tallyText(tally, reference_)),
                                 QString::fromStdString(zepa::tallyShortText(tally, reference_))});

    // A hidden inspector may keep old contents: openInspector fills it again before showing it.
    if (!inspector_ || !inspector_->isVisible())
        return;
    // New results: the inspector stays on its test number while the list still has it.
    const int row = inspector_->testNumber() - 1;
    // Test numbers start at 1 and rows at 0: an inspector on test 5 wants row 4, and closes if
    // only four rows are left.
    if (row < 0 || row >= resultList_->rowCount()) {
        inspector_->close();
        return;
    }
    // With no current cell the column is -1, and column 0 is taken instead.
    if (resultList_->currentRow() != row)
        resultList_->setCurrentCell(row, resultList_->currentColumn() < 0 ? 0 : resultList_->currentColumn());
    // Needed even when the row stays the same: no currentChanged comes then, yet its record or the
    // reference may be new.
    showRowInInspector(row);
}

void CZepaDlg::openInspector(int row)
{
    if (row < 0 || row >= resultList_->rowCount())
        return;
    // Made once and then reused, so its signals are connected a single time; connecting on every
    // opening would make one step move several rows.
    if (!inspector_) {
        inspector_ = new WiringInspector(this);
        connect(inspector_, &WiringInspector::referenceChosen, this, &CZepaDlg::chooseReference);
        connect(inspector_, &WiringInspector::stepRequested, this, &CZepaDlg::stepCurrentRow);
    }
    if (resultList_->currentRow() != row)
        resultList_->setCurrentCell(row, 0);
    // The currentChanged handler skips a hidden inspector and is silent for a row that is already
    // current, so the test is filled in here before the window appears.
    showRowInInspector(row);
    inspector_->show();
    inspector_->raise();
    inspector_->activateWindow();
}

// Callers must have made the inspector and must pass a row that has a record.
void CZepaDlg::showRowInInspector(int row)
{
    inspector_->showTest(row + 1, resultSet_.records[row], reference_);
}

// Only moves the list's current row; the currentChanged handler then updates the inspector. A step
// past either end does nothing, and with no current row (-1) a step of 1 lands on row 0.
void CZepaDlg::stepCurrentRow(int step)
{
    const int row = resultList_->currentRow() + step;
    if (row >= 0 && row < resultList_->rowCount())
        resultList_->setCurrentCell(row, resultList_->currentColumn() < 0 ? 0 : resultList_->currentColumn());
}

void CZepaDlg::showListMenu(int row, const QPoint& globalPos, bool byKeyboard)
{
    const bool onRow = row >= 0 && row < resultList_->rowCount();
    // 0 stands for a menu opened off the rows. The reference below still has to bind to some
    // record, so it takes the first.
    const int testNumber = onRow ? row + 1 : 0;
    const zepa::ResultRecord& record = resultSet_.records[onRow ? row : 0];

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("resultListMenu"));
    if (onRow) {
        QAction* inspect = menu.addAction(
            QStringLiteral("&Inspect wiring of test %1").arg(QString::fromStdString(zepa::testNumberText(testNumber))));
        inspect->setObjectName(QStringLiteral("inspectAction"));
        connect(inspect, &QAction::triggered, this, [this, row] { openInspector(row); });
        menu.setDefaultAction(inspect);
        menu.addSeparator();
    }
    for (const zepa::ReferenceOption& option : zepa::referenceOptions(testNumber, record, reference_)) {
        QAction* action = menu.addAction(QString::fromStdString(option.text));
        action->setObjectName(actionNameOf(option.offer));
        action->setEnabled(option.enabled);
        action->setCheckable(true);
        // A disabled entry is never ticked, even if its choice equals the current reference.
        action->setChecked(option.enabled && option.choice == reference_);
        // Copied because the options are gone once the loop ends, while the action fires later,
        // inside exec.
        const zepa::ReferenceChoice choice = option.choice;
        connect(action, &QAction::triggered, this, [this, choice] { chooseReference(choice); });
    }
    // From the keyboard the first entry is active at once, so that Enter takes it.
    if (byKeyboard) {
        const QList<QAction*> entries = menu.actions();
        const auto first = std::find_if(entries.begin(), entries.end(),
                                        [](QAction* a) { return !a->isSeparator() && a->isEnabled(); });
        // Queued so that it runs in the event loop of exec, once the menu is up. The menu is also
        // the call's context, so the call is dropped if the menu goes first.
        if (first != entries.end())
            QMetaObject::invokeMethod(
                &menu, [&menu, action = *first] { menu.setActiveAction(action); }, Qt::QueuedConnection);
    }
    menu.exec(globalPos);
}
