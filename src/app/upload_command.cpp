// The Upload command: the upload dialog, modal on the main window. A completed
// upload hands its results back; the dialog's own result is not used. An
// earlier upload that would be lost needs the user's word first.

#include "app/window_archive.h"
#include "app/zepa_dlg.h"
#include "device/comm_dlg.h"
#include "device/port_id.h"
#include "device/qt_port_finder.h"
#include "device/reply_damage.h"

#include <QStatusBar>

void CZepaDlg::onUpload()
{
    if (!mayDiscardShownResults())
        return;
    CCommDlg dialog(this, currentPortFinder());
    connect(&dialog, &CCommDlg::resultsReceived, this, [this, &dialog](const zepa::ResultSet& received) {
        // The device's own name; a port found by discovery may only have its number.
        const zepa::PortId& port = dialog.link().port();
        const QString device =
            QString::fromStdString(port.deviceName.empty() ? "COM" + zepa::portLabel(port) : port.deviceName);
        showUploadedResults(received, device);
        // The damaged records are kept as they came; the status bar says when they are most of the reply.
        if (const std::string warning = zepa::damagedReplyWarning(received); !warning.empty())
            statusBar_->showMessage(QString::fromStdString(warning));
        // After showResults: the reference is the one the shown upload is checked against.
        windowArchive_->archiveUpload(received, reference_, device);
    });
    dialog.exec();
}
