// The Upload command: the upload dialog, modal on the main window. A completed
// upload hands its results back; the dialog's own result is not used.

#include "app/zepa_dlg.h"
#include "app/window_archive.h"
#include "device/comm_dlg.h"
#include "device/qt_port_finder.h"

void CZepaDlg::onUpload()
{
    CCommDlg dialog(this, currentPortFinder());
    connect(&dialog, &CCommDlg::resultsReceived, this, &CZepaDlg::showResults);
    // After showResults: the reference is the one the shown upload is checked against.
    connect(&dialog, &CCommDlg::resultsReceived, this,
            [this](const zepa::ResultSet& set) { windowArchive_->archiveUpload(set, reference_); });
    dialog.exec();
}
