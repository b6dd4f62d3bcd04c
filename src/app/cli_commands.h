#pragma once
// The sub-commands of zepa-cli, each defined beside the subsystem it drives.
// Every one gets the arguments after its own name and returns the exit status:
// 0 done, 1 failed (message on stderr), 2 wrong usage.

#include <QStringList>

#include <iosfwd>
#include <string>

struct CliStreams {
    std::ostream& out;
    std::ostream& err;
};

int runShowCommand(const QStringList& args, CliStreams streams);    // files/cli_files.cpp
int runExportCommand(const QStringList& args, CliStreams streams);  // files/cli_files.cpp
int runUploadCommand(const QStringList& args, CliStreams streams);  // device/cli_upload.cpp
int runPrintCommand(const QStringList& args, CliStreams streams);   // print/cli_print.cpp

inline constexpr int kCliFailed = 1;
inline constexpr int kCliUsage = 2;

// Prints a program message with its leading and trailing line breaks and blanks
// trimmed, and returns kCliFailed.
int reportCliFailure(CliStreams streams, const std::string& message);
// Prints the usage text to stderr and returns kCliUsage.
int reportCliUsage(CliStreams streams);
