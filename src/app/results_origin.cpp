// Where the shown results came from, and the question before an upload that
// exists nowhere else is replaced or closed.

#include "app/zepa_dlg.h"
#include "results/clock.h"
#include "ui/fitted_label.h"
#include "ui/user_prompts.h"

#include <QLabel>
#include <QStatusBar>

namespace {

// How long the status bar names a port that a later start handed over.
constexpr int kPortNoticeMs = 15000;

}   // namespace

void CZepaDlg::showUploadedResults(const zepa::ResultSet& set, const QString& device)
{
    unsaved_.markUploaded(set.count, device.toStdString(), zepa::nowSeconds());
    showOrigin();
    showResults(set);
}

bool CZepaDlg::mayDiscardShownResults()
{
    if (!unsaved_.mustAskBeforeDiscarding())
        return true;
    const QString question = QString::fromStdString(unsaved_.discardQuestion());
    switch (UserPrompts::current().askToDiscard(this, question)) {
    case DiscardAnswer::Save:
        // A failed or cancelled Save keeps them, and whatever wanted them gone waits.
        return saveShownResults();
    case DiscardAnswer::Discard:
        return true;
    case DiscardAnswer::Cancel:
        break;
    }
    return false;
}

void CZepaDlg::markShownResultsArchived()
{
    unsaved_.markArchived();
    showOrigin();
}

void CZepaDlg::reject()
{
    if (mayDiscardShownResults())
        QDialog::reject();
}

void CZepaDlg::showUploadPort(const QString& device)
{
    statusBar_->showMessage(QStringLiteral("Upload will use %1").arg(device), kPortNoticeMs);
}

void CZepaDlg::showOrigin()
{
    resultsOrigin_->setForms(
        {QString::fromStdString(unsaved_.originText()), QString::fromStdString(unsaved_.originShortText())});
}
