// The Upload command: the upload dialog, modal on the main window. A completed
// upload hands its results back; the dialog's own result is not used. An
// earlier upload that would be lost needs the user's word first.

#include "app/zepa_dlg.h"
#include "device/comm_dlg.h"
#include "device/qt_port_finder.h"

void CZepaDlg::onUpload()
{
    if (!mayDiscardShownResults())
        return;
    CCommDlg dialog(this, currentPortFinder());
    connect(&dialog, &CCommDlg::resultsReceived, this, [this, &dialog](const zepa::ResultSet& set) {
        showUploadedResults(set, QString::fromStdString(dialog.link().port().deviceName));
    });
    dialog.exec();
}
