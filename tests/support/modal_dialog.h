#pragma once
// Runs a command that opens a modal dialog, and acts inside that dialog while
// the command waits on it, without ever blocking the test.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace zepa::test {

// Runs `whileOpen` on the first modal dialog (not the main window) that opens
// while `action` runs. True when `whileOpen` closed it; otherwise this closes
// it (reject), so that `action` returns.
inline bool withModalDialog(const std::function<void()>& action, const std::function<void(QDialog&)>& whileOpen)
{
    QTimer poll;
    poll.setInterval(10);
    bool handled = false;
    bool closedByWhileOpen = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() == QStringLiteral("mainWindow"))
            return;
        if (!handled) {
            handled = true;
            whileOpen(*dialog);
            closedByWhileOpen = !dialog->isVisible();
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    action();
    poll.stop();
    return closedByWhileOpen;
}

}   // namespace zepa::test
