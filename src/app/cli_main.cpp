// zepa-cli: the desktop program's commands for batches and scripts.

#include "app/cli_commands.h"

#include <QGuiApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    // Fonts and printing need a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    CliStreams streams{std::cout, std::cerr};
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty())
        return reportCliUsage(streams);
    const QString command = args.takeFirst();
    if (command == QLatin1String("show"))
        return runShowCommand(args, streams);
    if (command == QLatin1String("export"))
        return runExportCommand(args, streams);
    if (command == QLatin1String("upload"))
        return runUploadCommand(args, streams);
    if (command == QLatin1String("print"))
        return runPrintCommand(args, streams);
    return reportCliUsage(streams);
}
