#include "app/cli_commands.h"

int runShowCommand(const QStringList&, CliStreams streams) { return reportCliUsage(streams); }
int runExportCommand(const QStringList&, CliStreams streams) { return reportCliUsage(streams); }
