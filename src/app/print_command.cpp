// The Print command: the main window's results as a paged report.

#include "app/zepa_dlg.h"
#include "print/printed_report.h"
#include "print/report_printing.h"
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
    const PrintResult printed = printReportWithDialog(this, resultTable(), count, zepa::nowSeconds);
    if (printed.failure)
        UserPrompts::current().message(this, printFailedMessage(*printed.failure));
}
