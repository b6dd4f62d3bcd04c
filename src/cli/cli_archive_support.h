#pragma once
// What the archive commands of zepa-cli share.

#include "archive_store/archive_environment.h"
#include "archive_store/results_archive.h"
#include "cli/cli_commands.h"

#include <QStringList>

#include <optional>

struct CliArchiveOptions {
    ArchiveChoice choice;
    bool noArchive = false;
};

// Takes `--archive PATH` (and `--no-archive` where `flagAllowed`) out of `args`
// and names the archive; nullopt for wrong usage.
std::optional<CliArchiveOptions> takeCliArchiveOptions(QStringList& args, bool flagAllowed);

// Prints the archive's message for `error` at `location` and gives the exit status of a failure.
int reportArchiveFailure(CliStreams streams, const ArchiveError& error, const QString& location);

// Prints why the archive does not keep `name` as the lot, operator, station or
// serial `what` names (archiveNameProblem) and gives the exit status of wrong
// usage; nullopt when it does, or when no name was given.
std::optional<int> checkArchiveName(const char* what, const std::optional<QString>& name, CliStreams streams);

// `--time` of `arguments` where it goes into the archive or its reports: a time
// outside the years 1970 to 9999 (zepa::isArchiveTime) is wrong usage, its
// message printed and the exit status given.
std::optional<int> checkArchiveTime(const CliArguments& arguments, CliStreams streams);

// `--since DATE` and `--until DATE` of `arguments` as seconds since 1970 (a bare
// --until day runs to its end); on wrong usage the message is printed and the
// exit status given.
std::optional<int> readDateRange(const CliArguments& arguments, std::optional<std::int64_t>& since,
                                 std::optional<std::int64_t>& before, CliStreams streams);

int runArchiveReport(const QStringList& args, const ArchiveChoice& choice,
                     CliStreams streams);   // cli_archive_report.cpp
int runArchiveSerials(const QStringList& args, const ArchiveChoice& choice,
                      CliStreams streams);   // cli_archive_report.cpp
