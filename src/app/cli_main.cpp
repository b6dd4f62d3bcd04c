// zepa-cli: the desktop program's commands for batches and scripts.

#include "app/cli_commands.h"

#include <QGuiApplication>

#include <iostream>

namespace {

const char* const kUsage =
    "usage: zepa-cli show FILE\n"
    "       zepa-cli export FILE OUTPUT [--time SECONDS]\n"
    "       zepa-cli upload [--port PORT] OUTPUT [--time SECONDS]\n"
    "       zepa-cli print FILE --pdf OUTPUT.pdf\n";

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

int reportCliFailure(CliStreams streams, const std::string& message)
{
    streams.err << trimmed(message) << '\n';
    return kCliFailed;
}

int reportCliUsage(CliStreams streams)
{
    streams.err << kUsage;
    return kCliUsage;
}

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
