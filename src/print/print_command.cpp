// The Print command: the main window's results as a paged report.

#include "app/result_list_widget.h"
#include "app/user_prompts.h"
#include "app/zepa_dlg.h"
#include "print/print_rx.h"
#include "print/printed_report.h"

void CZepaDlg::onPrint()
{
    const int count = resultSet().count;
    if (count == 0) {
        UserPrompts::current().message(this, QString::fromLatin1(zepa::kNoDataToPrintMessage));
        return;
    }
    // A cancelled dialog ends the command silently; a printer that refuses the
    // job (none installed, a file that cannot be written) must not pass for printed.
    CPrintRX engine(this);
    if (zepa::printReport(engine, resultList(), count) == zepa::PrintOutcome::Failed)
        UserPrompts::current().message(this, QString::fromLatin1(zepa::kPrintFailedMessage));
}
