// The Upload command: the upload dialog, modal on the main window. A completed
// upload hands its results back; the dialog's own result is not used.

#include "app/zepa_dlg.h"
#include "device/comm_dlg.h"
#include "device/qt_port_finder.h"
#include "device/reply_damage.h"

#include <QStatusBar>

void CZepaDlg::onUpload()
{
    CCommDlg dialog(this, currentPortFinder());
    connect(&dialog, &CCommDlg::resultsReceived, this, [this](const zepa::ResultSet& received) {
        showResults(received);
        // The damaged records are kept as they came; the status bar says when they are most of the reply.
        if (const std::string warning = zepa::damagedReplyWarning(received); !warning.empty())
            statusBar_->showMessage(QString::fromStdString(warning));
    });
    dialog.exec();
}
