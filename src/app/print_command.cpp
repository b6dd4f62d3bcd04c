// The Print command: the main window's results as a paged report.

#include "app/zepa_dlg.h"
#include "print/print_rx.h"
#include "print/printed_report.h"
#include "results/clock.h"
#include "ui/user_prompts.h"

void CZepaDlg::onPrint()
{
    const int count = resultSet_.count;
    if (count == 0) {
        UserPrompts::current().message(this, QString::fromLatin1(zepa::kNoDataToPrintMessage));
        return;
    }
    // A cancelled dialog ends the command silently; a printer that refuses the
    // job (none installed, a file that cannot be written) must not pass for printed.
    CPrintRX engine(this);
    if (zepa::printReport(engine, resultTable(), count, zepa::nowSeconds) == zepa::PrintOutcome::Failed)
        UserPrompts::current().message(this, QString::fromLatin1(zepa::kPrintFailedMessage));
}
