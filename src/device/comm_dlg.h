#pragma once
// CCommDlg: the upload dialog. It finds and connects the tester when it opens
// and on "Refresh Dev", starts the upload on "Upload Data", shows progress,
// and hands a completed upload's results to whoever listens (resultsReceived).
// The link does the work on its own thread; the dialog only shows what it reports.

#include "device/comm_link.h"
#include "device/device_texts.h"
#include "results/result_record.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class CCommDlg final : public QDialog {
    Q_OBJECT
public:
    // `parent`: the window the dialog is modal over. `finder` finds the tester's
    // port; it must outlive the dialog.
    CCommDlg(QWidget* parent, zepa::PortFinder& finder);
    ~CCommDlg() override;   // the link stops its worker

    // The controls, for the commands and for tests.
    QPushButton& refreshButton() { return *refreshButton_; }
    QPushButton& uploadButton() { return *uploadButton_; }
    QPushButton& cancelButton() { return *cancelButton_; }
    QLabel& statusLine() { return *statusLine_; }
    QProgressBar& progressBar() { return *progressBar_; }
    // The bar's position; 0 is the empty bar below its range of 1..200.
    int barPosition() const;
    CCommLink& link() { return link_; }

    // Discovery and connection: run when the dialog first shows, and by "Refresh Dev".
    void refreshDevice();
    // "Upload Data".
    void uploadData();

signals:
    // A completed upload: the count and all 100 slots as the tester sent them.
    // Never emitted once the dialog is closing.
    void resultsReceived(const zepa::ResultSet& received);

public slots:
    void accept() override;           // Enter does nothing
    void done(int result) override;   // Cancel, Escape and the close box end the link first

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What the link reports.
    void portOpened();
    void portOpenFailed(const QString& message);
    void showProgress(int value);
    void uploadCompleted(const zepa::ResultSet& received);
    void uploadFailed(zepa::UploadError error);
    // The end of discovery and connection: its message, then the status line.
    // `failed`: the message a failed connection shows.
    void finishRefresh(bool connected, const std::string& failed = zepa::kConnectionFailedText);

    void setBarPosition(int position);
    void enableButtons(bool refresh, bool upload, bool cancel);
    void showMessage(const std::string& text);

    QProgressBar* progressBar_ = nullptr;
    zepa::PortFinder& portFinder_;
    CCommLink link_;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* uploadButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* statusLine_ = nullptr;
    bool initialised_ = false;
    bool closing_ = false;
    bool refocusRefresh_ = false;   // the refresh button had the focus when the port began to open
};
