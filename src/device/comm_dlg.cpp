#include "device/comm_dlg.h"

#include "device/device_texts.h"
#include "device/upload_protocol.h"
#include "ui/dialog_units.h"
#include "ui/user_prompts.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

constexpr int kBarMinimum = 1;
constexpr int kBarMaximum = 200;
constexpr int kBarStep = 10;

}   // namespace

CCommDlg::CCommDlg(QWidget* parent, zepa::PortFinder& finder) : QDialog(parent), portFinder_(finder)
{
    setObjectName(QStringLiteral("uploadDialog"));
    setWindowTitle(QStringLiteral("Upload Data"));
    // A top-level dialog does not take its parent's font: its dialog units
    // are measured in the windows' own font.
    setFont(dialogFont());

    // Its fixed arrangement, in dialog units; the order of creation is the tab order.
    const DialogUnits units(font());
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setGeometry(units.rect(33, 90, 133, 19));
    progressBar_->setTextVisible(false);
    progressBar_->setRange(kBarMinimum, kBarMaximum);
    setBarPosition(0);

    auto* group = new QGroupBox(this);
    group->setGeometry(units.rect(31, 22, 135, 53));

    const auto makeButton = [&](const char* name, const char* text, QRect geometry) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        button->setAutoDefault(false);   // no default button: Enter presses nothing
        button->setDefault(false);
        return button;
    };
    refreshButton_ = makeButton("refreshButton", "Refresh Dev", units.rect(195, 23, 58, 23));
    uploadButton_ = makeButton("uploadButton", "Upload Data", units.rect(195, 58, 58, 21));
    cancelButton_ = makeButton("cancelButton", "Cancel", units.rect(195, 89, 57, 22));

    statusLine_ = new QLabel(QStringLiteral("No Device"), this);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setTextFormat(Qt::PlainText);
    statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusLine_->setGeometry(units.rect(50, 45, 101, 14));

    setFixedSize(units.size(275, 142));

    QObject::connect(&link_, &CCommLink::opened, this, &CCommDlg::portOpened);
    QObject::connect(&link_, &CCommLink::openFailed, this, &CCommDlg::portOpenFailed);
    QObject::connect(&link_, &CCommLink::progress, this, &CCommDlg::showProgress);
    QObject::connect(&link_, &CCommLink::completed, this, &CCommDlg::uploadCompleted);
    QObject::connect(&link_, &CCommLink::failed, this, &CCommDlg::uploadFailed);
    connect(refreshButton_, &QPushButton::clicked, this, &CCommDlg::refreshDevice);
    connect(uploadButton_, &QPushButton::clicked, this, &CCommDlg::uploadData);
    connect(cancelButton_, &QPushButton::clicked, this, &CCommDlg::reject);
}

CCommDlg::~CCommDlg()
{
    link_.stop();
}

void CCommDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (initialised_)
        return;
    initialised_ = true;
    // Once the window is up, so that the first message has it as its owner.
    QMetaObject::invokeMethod(this, &CCommDlg::refreshDevice, Qt::QueuedConnection);
}

bool CCommDlg::event(QEvent* event)
{
    // Its focus is drawn whenever it is the active window (the style draws it
    // only once keys moved it, and the messages it shows take it away): a
    // dialog of buttons is worked from the keyboard.
    if (event->type() == QEvent::WindowActivate)
        setAttribute(Qt::WA_KeyboardFocusChange);
    return QDialog::event(event);
}

int CCommDlg::barPosition() const
{
    return progressBar_->value() < kBarMinimum ? 0 : progressBar_->value();
}

void CCommDlg::setBarPosition(int position)
{
    if (position < kBarMinimum)
        progressBar_->reset();   // the empty bar
    else
        progressBar_->setValue(std::min(position, kBarMaximum));
}

void CCommDlg::enableButtons(bool refresh, bool upload, bool cancel)
{
    cancelButton_->setDefault(false);   // Enter leaves only after a success
    refreshButton_->setEnabled(refresh);
    uploadButton_->setEnabled(upload);
    cancelButton_->setEnabled(cancel);
}

void CCommDlg::showMessage(const std::string& text)
{
    UserPrompts::current().message(this, QString::fromStdString(text));
}

void CCommDlg::refreshDevice()
{
    if (closing_)
        return;
    refreshButton_->setEnabled(true);
    cancelButton_->setEnabled(true);
    link_.stop();
    if (!link_.findDevice(portFinder_)) {
        finishRefresh(false, zepa::noTesterFoundText());
        return;
    }
    // The port opens on the link's thread; until it reports, the dialog says so.
    // Disabling the focused button moves the focus on; it comes back once open.
    refocusRefresh_ = focusWidget() == nullptr || focusWidget() == refreshButton_;
    refreshButton_->setEnabled(false);
    uploadButton_->setEnabled(false);
    statusLine_->setText(QString::fromStdString(zepa::openingStatusText(link_.port())));
    link_.connect();
}

void CCommDlg::portOpened()
{
    finishRefresh(true);
}

void CCommDlg::portOpenFailed(const QString& message)
{
    // A port that cannot be opened or set up is no connection: its own
    // message comes first, then the failure.
    UserPrompts::current().message(this, message);
    finishRefresh(false);
}

void CCommDlg::finishRefresh(bool connected, const std::string& failed)
{
    refreshButton_->setEnabled(true);
    uploadButton_->setEnabled(connected);
    if (std::exchange(refocusRefresh_, false))
        refreshButton_->setFocus();
    showMessage(connected ? zepa::kConnectionSuccessText : failed);
    statusLine_->setText(
        QString::fromStdString(connected ? zepa::portStatusText(link_.port()) : zepa::kNoDeviceStatus));
}

void CCommDlg::uploadData()
{
    enableButtons(false, false, false);
    setBarPosition(kBarStep);
    link_.request(zepa::kUploadCommand);
}

void CCommDlg::accept() {}

void CCommDlg::done(int result)
{
    // Ends any reception at once: no results are handed back afterwards.
    closing_ = true;
    link_.stop();
    QDialog::done(result);
}

void CCommDlg::uploadFailed(zepa::UploadError error)
{
    setBarPosition(0);
    enableButtons(true, true, true);
    showMessage(zepa::uploadErrorText(error, link_.port()));
}

void CCommDlg::showProgress(int value)
{
    if (value >= 2 && value <= 20)
        setBarPosition(kBarStep * value);
}

void CCommDlg::uploadCompleted(const zepa::ResultSet& received)
{
    setBarPosition(kBarMaximum);
    emit resultsReceived(received);
    showMessage(zepa::kReceiveSuccessText);
    setBarPosition(0);
    enableButtons(true, true, true);
    // The dialog stays open for another upload, yet Enter or Escape now leaves it.
    cancelButton_->setDefault(true);
    cancelButton_->setFocus();
}
