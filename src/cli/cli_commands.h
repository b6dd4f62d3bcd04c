#pragma once
// The sub-commands of zepa-cli, one file each, over the functions the window uses.
// Every one gets the arguments after its own name and returns the exit status:
// 0 done, 1 failed (message on stderr), 2 wrong usage. `check` and `draw` also
// give 2 for input they cannot work on (an unreadable file, an unusable
// reference), so that 1 from `check` always means a cable failed.

#include "archive/archived_reference.h"
#include "device/upload_protocol.h"
#include "results/wiring_reference.h"

#include <QStringList>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

namespace zepa {
struct ResultSet;
class ResultTable;
}   // namespace zepa

struct CliStreams {
    std::ostream& out;
    std::ostream& err;
};

int runShowCommand(const QStringList& args, CliStreams streams);     // cli_show.cpp
int runExportCommand(const QStringList& args, CliStreams streams);   // cli_export.cpp
// The watchdog is the tester's 3 s; tests whose subject it is not may give the line longer.
int runUploadCommand(const QStringList& args, CliStreams streams,
                     int watchdogMs = zepa::kWatchdogMs);             // cli_upload.cpp
int runPrintCommand(const QStringList& args, CliStreams streams);     // cli_print.cpp
int runCheckCommand(const QStringList& args, CliStreams streams);     // cli_check.cpp
int runDrawCommand(const QStringList& args, CliStreams streams);      // cli_draw.cpp
int runArchiveCommand(const QStringList& args, CliStreams streams);   // cli_archive.cpp
int runPartCommand(const QStringList& args, CliStreams streams);      // cli_part.cpp

inline constexpr int kCliFailed = 1;
inline constexpr int kCliUsage = 2;

// Prints a program message, each of its lines without the line breaks and
// blanks that frame it, and returns `status`.
int reportCliFailure(CliStreams streams, const std::string& message, int status = kCliFailed);
// Flushes stdout: `status` when every byte went out, else kCliFailed with a
// message, since a script relies on all the lines or none (a full disk, a
// reader that went away).
int finishCliOutput(CliStreams streams, int status);
// Prints the usage text to stderr and returns kCliUsage.
int reportCliUsage(CliStreams streams);
// Prints what every sub-command does to stdout and returns 0.
int reportCliHelp(CliStreams streams);

// A sub-command's arguments: its paths in order, and the value of each option.
struct CliArguments {
    QStringList paths;
    std::map<QString, QString> options;   // "--port" -> "/dev/ttyUSB0"
    std::optional<std::int64_t> time;     // --time SECONDS
};

// Parses `args` where every option takes a value and may appear once, anywhere;
// `--time` is always accepted and must be a whole number of seconds. Gives
// nullopt for wrong usage: an unknown option, a missing value, a bad time, or a
// number of paths other than `pathCount`.
std::optional<CliArguments> parseCliArguments(const QStringList& args, const QStringList& valueOptions,
                                              qsizetype pathCount);

// Reads `path` into `set` as the Open command does; the program's message when
// it cannot be opened or is not a result file.
std::optional<std::string> readResultFileForCli(const QString& path, zepa::ResultSet& set);

// Opens `path` as the Open command does into `set` and fills `list` from it.
// On failure prints the message and gives the exit status; nullopt when opened.
std::optional<int> openResultFileIntoList(const QString& path, zepa::ResultSet& set, zepa::ResultTable& list,
                                          CliStreams streams);   // cli_support.cpp

// Prints the result list as `show` does: one TAB-separated line a row.
void printResultList(const zepa::ResultTable& list, CliStreams streams);   // cli_support.cpp

// The option's value, if it was given.
std::optional<QString> optionValue(const CliArguments& arguments, const QString& option);

// The reference `--reference REF` names (straight when `text` is nothing), for the
// tests of `checked`; a test of another file is read from it. Without a
// reference, the message saying why: REF malformed, its file unreadable, its
// test out of range, empty or damaged.
// `archived` is the same reference as the archive keeps it, named as imports
// name it ("straight-through", "test 003", or REF as given for PATH:N).
struct CliReference {
    std::optional<zepa::WiringReference> reference;
    std::string error;
    zepa::ArchivedReference archived;
};
CliReference lookUpReference(const std::optional<QString>& text, const zepa::ResultSet& checked);   // cli_reference.cpp
