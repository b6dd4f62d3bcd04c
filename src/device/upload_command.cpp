#include "app/zepa_dlg.h"
#include "device/comm_dlg.h"

// Upload: the upload dialog, modal on the main window; its result is not used.
void CZepaDlg::onUpload()
{
    CCommDlg dialog(this);
    dialog.exec();
}
