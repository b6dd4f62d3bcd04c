#pragma once
// The sub-commands of zepa-cli, one file each, over the functions the window uses.
// Every one gets the arguments after its own name and returns the exit status:
// 0 done, 1 failed (message on stderr), 2 wrong usage.

#include <QStringList>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

namespace zepa {
struct ResultSet;
class ResultTable;
}

struct CliStreams {
    std::ostream& out;
    std::ostream& err;
};

int runShowCommand(const QStringList& args, CliStreams streams);    // cli_show.cpp
int runExportCommand(const QStringList& args, CliStreams streams);  // cli_export.cpp
int runUploadCommand(const QStringList& args, CliStreams streams);  // cli_upload.cpp
int runPrintCommand(const QStringList& args, CliStreams streams);   // cli_print.cpp

inline constexpr int kCliFailed = 1;
inline constexpr int kCliUsage = 2;

// Prints a program message, each of its lines without the line breaks and
// blanks that frame it, and returns kCliFailed.
int reportCliFailure(CliStreams streams, const std::string& message);
// Prints the usage text to stderr and returns kCliUsage.
int reportCliUsage(CliStreams streams);

// A sub-command's arguments: its paths in order, and the value of each option.
struct CliArguments {
    QStringList paths;
    std::map<QString, QString> options;     // "--port" -> "/dev/ttyUSB0"
    std::optional<std::int64_t> time;       // --time SECONDS
};

// Parses `args` where every option takes a value and may appear once, anywhere;
// `--time` is always accepted and must be a whole number of seconds. Gives
// nullopt for wrong usage: an unknown option, a missing value, a bad time, or a
// number of paths other than `pathCount`.
std::optional<CliArguments> parseCliArguments(const QStringList& args, const QStringList& valueOptions,
                                              qsizetype pathCount);

// Opens `path` as the Open command does into `set` and fills `list` from it.
// On failure prints the message and gives the exit status; nullopt when opened.
std::optional<int> openResultFileIntoList(const QString& path, zepa::ResultSet& set, zepa::ResultTable& list,
                                          CliStreams streams);   // cli_support.cpp
