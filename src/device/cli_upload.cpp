/*
 * Answers the upload command with the usage report, whatever its arguments.
 */
#include "app/cli_commands.h"

int runUploadCommand(const QStringList&, CliStreams streams) { return reportCliUsage(streams); }
