#include "app/pending_files.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

PendingFiles::PendingFiles(QWidget& window, std::function<void(const QString&)> open)
    : QObject(&window), window_(window), open_(std::move(open))
{
    window_.installEventFilter(this);
}

void PendingFiles::add(const QString& path)
{
    waiting_.append(path);
    scheduleOpening();
}

bool PendingFiles::eventFilter(QObject* watched, QEvent* event)
{
    // Qt tells the window when the last modal dialog over it has gone; files
    // given before the window was shown open once it is.
    const bool mayOpenNow = event->type() == QEvent::WindowUnblocked || event->type() == QEvent::Show;
    if (watched == &window_ && mayOpenNow && !waiting_.isEmpty())
        scheduleOpening();
    return false;
}

void PendingFiles::scheduleOpening()
{
    // Never from inside the event that brought the file (a drop, a socket's
    // signal): Open may show a message, and the drag's source waits for its drop.
    QTimer::singleShot(0, this, &PendingFiles::openWaitingFiles);
}

bool PendingFiles::blockedByADialog() const
{
    // The main window itself runs modally; any other modal widget is a dialog
    // over it. A hidden window cannot show Open's messages yet either.
    const QWidget* modal = QApplication::activeModalWidget();
    return (modal != nullptr && modal != &window_) || !window_.isVisible();
}

void PendingFiles::openWaitingFiles()
{
    // One file's message box runs an event loop in which the next call comes.
    if (opening_)
        return;
    opening_ = true;
    while (!waiting_.isEmpty() && !blockedByADialog())
        open_(waiting_.takeFirst());
    opening_ = false;
}
