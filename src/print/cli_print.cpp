#include "app/cli_commands.h"

int runPrintCommand(const QStringList&, CliStreams streams) { return reportCliUsage(streams); }
