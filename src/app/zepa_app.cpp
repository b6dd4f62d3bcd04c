#include "app/zepa_app.h"

#include "app/single_instance.h"
#include "app/window_activation.h"
#include "app/zepa_dlg.h"
#include "app/zepa_style.h"
#include "res/icons.h"
#include "ui/dialog_units.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

constexpr int kAskForwardTimeoutMs = 3000;

// Test and measuring hooks, off unless their environment variable is set:
// ZEPA_TEST_LOG names a file that gets a line when the main window is first
// shown and each time a later start brings the program forward;
// ZEPA_EXIT_WHEN_SHOWN closes the main window as soon as it is first painted.
void testLog(const QString& line)
{
    const QString path = qEnvironmentVariable("ZEPA_TEST_LOG");
    if (path.isEmpty())
        return;
    QFile log(path);
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write((line + QLatin1Char('\n')).toUtf8());
}

// Watches the main window for its first paint: the moment it is shown.
class FirstPaintWatch final : public QObject {
public:
    explicit FirstPaintWatch(QDialog& window) : window_(window) { window_.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            testLog(QStringLiteral("shown"));
            if (qEnvironmentVariableIsSet("ZEPA_EXIT_WHEN_SHOWN"))
                QMetaObject::invokeMethod(&window_, &QDialog::reject, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QDialog& window_;
};

}  // namespace

CZepaApp::CZepaApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The windows' font, set once before any widget exists: message boxes and
    // the file and print dialogs use it too, so the desktop's face is never
    // loaded (only the result list's cells use a second, narrow face).
    setFont(dialogFont());
    setStyle(new ZepaStyle);   // the application owns it
    setWindowIcon(zepaIcon(ZepaIcon::Program));
}

QString CZepaApp::executableName()
{
    return QFileInfo(applicationFilePath()).completeBaseName();
}

QWidget* CZepaApp::bringForward(QWidget& mainWindow)
{
    if (mainWindow.isMinimized())
        mainWindow.setWindowState(mainWindow.windowState() & ~Qt::WindowMinimized);
    activateOnUsersBehalf(mainWindow);
    QWidget* front = activeModalWidget();
    if (front == nullptr || front == &mainWindow)
        return &mainWindow;
    activateOnUsersBehalf(*front);
    return front;
}

int CZepaApp::run()
{
    SingleInstance instance(executableName());
    if (!instance.claim()) {
        instance.askRunningInstanceForward(kAskForwardTimeoutMs);
        return 0;
    }

    CZepaDlg window;
    connect(&instance, &SingleInstance::comeForwardRequested, &window, [&window] {
        const QWidget* front = bringForward(window);
        testLog(QStringLiteral("forward %1").arg(front->objectName()));
    });
    std::optional<FirstPaintWatch> watch;
    if (qEnvironmentVariableIsSet("ZEPA_TEST_LOG") || qEnvironmentVariableIsSet("ZEPA_EXIT_WHEN_SHOWN"))
        watch.emplace(window);
    window.exec();
    return 0;
}
