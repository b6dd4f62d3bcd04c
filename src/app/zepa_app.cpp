#include "app/zepa_app.h"

#include "app/single_instance.h"
#include "app/window_activation.h"
#include "app/window_archive.h"
#include "app/zepa_arguments.h"
#include "app/zepa_dlg.h"
#include "app/zepa_style.h"
#include "device/qt_port_finder.h"
#include "files/file_name_bytes.h"
#include "files/file_system_path.h"
#include "res/icons.h"
#include "ui/dialog_units.h"
#include "ui/user_prompts.h"

#include <QFile>
#include <QFileInfo>

#include <iostream>
#include <optional>

namespace {

constexpr int kAskForwardTimeoutMs = 3000;

// Test and measuring hooks, off unless their environment variable is set:
// ZEPA_TEST_LOG names a file that gets a line when the main window is first
// shown, each time a later start brings the program forward, each time a
// result file opens ("opened <rows> <path>"), each time a later start
// names a port ("port <device Upload now finds>") and each message shown;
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

// The real dialogs, and a log line for each message shown ("message <text on one line>").
class LoggedPrompts final : public UserPrompts {
public:
    QString openFileName(QWidget* parent, const QString& qtFilter, const QString& startFolder) override
    {
        return real_.openFileName(parent, qtFilter, startFolder);
    }
    QString saveFileName(QWidget* parent, const QString& defaultName, const QString& qtFilter,
                         const QString& startFolder) override
    {
        return real_.saveFileName(parent, defaultName, qtFilter, startFolder);
    }
    void message(QWidget* parent, const QString& text) override
    {
        testLog(QStringLiteral("message ") + text.simplified());
        real_.message(parent, text);
    }
    bool choosePrinter(QWidget* parent, QPrinter& printer) override { return real_.choosePrinter(parent, printer); }
    DiscardAnswer askToDiscard(QWidget* parent, const QString& question) override
    {
        testLog(QStringLiteral("ask ") + question.simplified());
        return real_.askToDiscard(parent, question);
    }

private:
    QtUserPrompts real_;
};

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

// A later start: the running instance takes the file and port, or this start
// says why they went nowhere and fails.
int handOver(SingleInstance& instance, const QString& file, const QString& port)
{
    switch (instance.askRunningInstanceForward(kAskForwardTimeoutMs, file, port)) {
    case HandOverOutcome::Taken:
        return 0;
    case HandOverOutcome::NoAnswer:
        std::cerr << "zepa: the running zepa did not answer";
        break;
    case HandOverOutcome::NotThisUsers:
        std::cerr << "zepa: " << instance.serverPath().toStdString() << " is another user's; nothing was handed over";
        break;
    }
    if (!file.isEmpty())
        std::cerr << "; " << file.toStdString() << " was not opened";
    std::cerr << '\n';
    return 1;
}

}   // namespace

CZepaApp::CZepaApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // Where the settings live (the remembered folder), and the name the
    // desktop's menu entry has, so the desktop knows the windows for its own.
    setOrganizationName(QStringLiteral("zepak"));
    setApplicationName(QStringLiteral("zepa"));
    setApplicationVersion(QStringLiteral(ZEPA_VERSION));
    setDesktopFileName(QStringLiteral("org.zepak.Companion"));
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

int CZepaApp::run(const std::vector<std::string>& rawArgs)
{
#ifdef Q_OS_WIN
    // The system's own command line, not the code page's bytes.
    Q_UNUSED(rawArgs);
    std::vector<std::string> args;
    for (const QString& arg : arguments().mid(1))   // Qt has taken its own options
        args.push_back(arg.toStdString());
    const auto nameOf = [](const std::string& arg) { return QString::fromStdString(arg); };
#else
    const std::vector<std::string>& args = rawArgs;
    // A file name is bytes, which need not be UTF-8.
    const auto nameOf = [](const std::string& arg) { return QString::fromStdU16String(zepa::fileNameFromBytes(arg)); };
#endif
    const std::optional<zepa::ZepaArguments> parsed = zepa::parseZepaArguments(args);
    if (!parsed) {
        std::cerr << zepa::kZepaUsage;
        return 2;
    }
    if (const std::optional<std::string> problem = zepa::zepaArgumentsProblem(*parsed)) {
        std::cerr << "zepa: " << *problem << '\n';
        return 2;
    }
    // The path box shows full paths, as the open dialog gives them.
    const QString file = parsed->file.empty() ? QString() : QFileInfo(nameOf(parsed->file)).absoluteFilePath();

    SingleInstance instance(executableName());
    if (!instance.claim())
        return handOver(instance, file, nameOf(parsed->port));
    if (!instance.unguardedReason().isEmpty())
        std::cerr << "zepa: " << instance.unguardedReason().toStdString()
                  << "; running on its own, without taking over later starts\n";

    // Upload uses the device the user named instead of discovery, from the
    // start or since a later start named it. An open upload dialog keeps the
    // finder it was given: the named one changes in place, never goes.
    std::optional<zepa::NamedPortFinder> namedPort;
    const auto usePort = [&namedPort](const std::string& device) {
        if (namedPort)
            namedPort->setPort(zepa::portFromName(device));
        else
            installPortFinder(&namedPort.emplace(zepa::portFromName(device)));
    };
    if (!parsed->port.empty())
        usePort(parsed->port);

    // A later start hands over its file and port only: the running window keeps its archive.
    std::optional<QString> archive;
    if (parsed->archive)
        archive = fromPathBytes(*parsed->archive);   // as zepa-cli reads it: bytes that are not UTF-8 too
    CZepaDlg window(archive);
    connect(&instance, &SingleInstance::portRequested, &window, [&usePort, &window](const QString& device) {
        usePort(device.toStdString());
        zepa::PortId found;
        currentPortFinder().findDevice(found);
        window.showUploadPort(QString::fromStdString(found.deviceName));
        testLog(QStringLiteral("port %1").arg(QString::fromStdString(found.deviceName)));
    });
    if (parsed->lot)
        window.windowArchive().setLot(QString::fromStdString(*parsed->lot));
    connect(&instance, &SingleInstance::openRequested, &window, &CZepaDlg::openWhenFree);
    connect(&instance, &SingleInstance::comeForwardRequested, &window, [&window] {
        const QWidget* front = bringForward(window);
        testLog(QStringLiteral("forward %1").arg(front->objectName()));
    });
    connect(&window, &CZepaDlg::fileOpened, &window, [&window](const QString& path) {
        testLog(QStringLiteral("opened %1 %2").arg(window.resultTable().rowCount()).arg(path));
    });
    if (!file.isEmpty())
        window.openWhenFree(file);
    std::optional<FirstPaintWatch> watch;
    if (qEnvironmentVariableIsSet("ZEPA_TEST_LOG") || qEnvironmentVariableIsSet("ZEPA_EXIT_WHEN_SHOWN"))
        watch.emplace(window);
    LoggedPrompts loggedPrompts;
    if (qEnvironmentVariableIsSet("ZEPA_TEST_LOG"))
        UserPrompts::install(&loggedPrompts);
    window.exec();
    UserPrompts::install(nullptr);
    installPortFinder(nullptr);
    return 0;
}
