// zepa-cli: the desktop program's commands for batches and scripts.

#include "cli/cli_commands.h"
#include "files/file_name_bytes.h"

#include <QGuiApplication>

#include <csignal>
#include <iostream>
#include <string_view>

namespace {

// stderr carries the program's own messages; Qt's warnings about the desktop
// session (no runtime folder and the like) mean nothing to a script.
void keepOnlyQtErrors(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << message.toStdString() << '\n';
}

}   // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "zepa-cli " ZEPA_VERSION "\n";
        return 0;
    }
    // Fonts and printing need a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(keepOnlyQtErrors);
    QGuiApplication app(argc, argv);

    // A reader that went away is a failed write, told by the exit status, not a
    // silent death by signal.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif

    CliStreams streams{std::cout, std::cerr};
#ifdef Q_OS_WIN
    QStringList args = app.arguments();
    args.removeFirst();
#else
    // The arguments Qt left, as the bytes they are: a file name need not be UTF-8.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromStdU16String(zepa::fileNameFromBytes(argv[i])));
#endif
    if (args.isEmpty())
        return reportCliUsage(streams);
    const QString command = args.takeFirst();
    if ((command == QLatin1String("--help") || command == QLatin1String("-h")) && args.isEmpty())
        return reportCliHelp(streams);
    if (command == QLatin1String("show"))
        return runShowCommand(args, streams);
    if (command == QLatin1String("export"))
        return runExportCommand(args, streams);
    if (command == QLatin1String("upload"))
        return runUploadCommand(args, streams);
    if (command == QLatin1String("print"))
        return runPrintCommand(args, streams);
    if (command == QLatin1String("check"))
        return runCheckCommand(args, streams);
    if (command == QLatin1String("draw"))
        return runDrawCommand(args, streams);
    if (command == QLatin1String("archive"))
        return runArchiveCommand(args, streams);
    if (command == QLatin1String("part"))
        return runPartCommand(args, streams);
    return reportCliUsage(streams);
}
