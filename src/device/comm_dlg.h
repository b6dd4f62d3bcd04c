#pragma once
// CCommDlg: the upload dialog. It finds and connects the tester when it opens
// and on "Refresh Dev", starts the upload on "Upload Data", shows progress,
// and hands a completed upload's results to whoever listens (resultsReceived).

#include "device/comm_link.h"
#include "results/result_record.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

class CCommDlg final : public QDialog, public CommLinkOwner {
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
    // The receive watchdog's expiry.
    void watchdogExpired();

signals:
    // A completed upload: the count and all 100 slots as the tester sent them.
    // Never emitted once the dialog is closing.
    void resultsReceived(const zepa::ResultSet& received);

public slots:
    void accept() override;        // Enter does nothing
    void done(int result) override;   // Cancel, Escape and the close box end the link first

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the link reports, on this thread.
    void commError(int code) override;
    void commProgress(int value) override;
    void commComplete(const zepa::ResultSet& received) override;
    void linkMessage(const QString& text) override;
    void startWatchdog(int periodMs) override;
    void stopWatchdog() override;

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
    QTimer watchdog_;
    bool initialised_ = false;
    bool closing_ = false;
};
