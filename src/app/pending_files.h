#pragma once
// Result files that reach the main window from outside a command (the command
// line, a drop, a later start) wait here while a modal dialog is open (upload,
// print, About, a message, a file dialog) and are opened, in the order they
// came, once none is: a file never replaces results under a running upload.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class PendingFiles final : public QObject {
    Q_OBJECT
public:
    // `window` is watched for the end of the modal dialogs that block it;
    // `open` opens one file there, with its own messages.
    PendingFiles(QWidget& window, std::function<void(const QString&)> open);

    // Queues `path`; it opens from the event loop, at once if nothing blocks the window.
    void add(const QString& path);
    const QStringList& waiting() const { return waiting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openWaitingFiles();
    bool blockedByADialog() const;
    void scheduleOpening();

    QWidget& window_;
    std::function<void(const QString&)> open_;
    QStringList waiting_;
    bool opening_ = false;
};
