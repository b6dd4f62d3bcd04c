// zepa-cli show and export: the Open and Save commands without the window.

#include "app/cli_commands.h"
#include "files/clock.h"
#include "files/file_messages.h"
#include "files/result_file.h"
#include "files/result_saving.h"
#include "files/save_target.h"
#include "results/result_list.h"

#include <optional>
#include <ostream>

// Fills both the set and the list, or reports the failure and hands back the exit code for the
// caller to return; an empty result means success.
std::optional<int> openResultFileIntoList(const QString& path, zepa::ResultSet& set, zepa::ResultTable& list,
                                          CliStreams streams)
{
    switch (zepa::readResultFile(toFileSystemPath(path), set)) {
    case zepa::ReadOutcome::Opened:
        zepa::fillResultList(list, set);
        return std::nullopt;
    case zepa::ReadOutcome::OpenFailed:
        return reportCliFailure(streams, zepa::kOpenFileFailedMessage);
    case zepa::ReadOutcome::FormatError:
        // Drops out to the report after the switch, which also gives the function a return on
        // every path.
        break;
    }
    return reportCliFailure(streams, zepa::kFileFormatErrorMessage);
}

int runShowCommand(const QStringList& args, CliStreams streams)
{
    const std::optional<CliArguments> parsed = parseCliArguments(args, {}, 1);
    // A time only matters to a saved file, so show treats one as a usage error.
    if (!parsed || parsed->time)
        return reportCliUsage(streams);

    zepa::ResultSet set{};
    zepa::ResultTable list;
    if (const std::optional<int> failed = openResultFileIntoList(parsed->paths[0], set, list, streams))
        return *failed;

    for (int row = 0; row < list.rowCount(); ++row) {
        for (int column = 0; column < zepa::kResultColumns; ++column) {
            // The tab goes before each cell but the first, so no row ends in a stray one.
            if (column > 0)
                streams.out << '\t';
            streams.out << list.cellText(row, column);
        }
        streams.out << '\n';
    }
    streams.out.flush();
    return 0;
}

int runExportCommand(const QStringList& args, CliStreams streams)
{
    const std::optional<CliArguments> parsed = parseCliArguments(args, {}, 2);
    if (!parsed)
        return reportCliUsage(streams);
    const QStringList& paths = parsed->paths;

    // Read once, as Save does when it starts.
    const std::int64_t time = parsed->time.value_or(zepa::nowSeconds());

    zepa::ResultSet set{};
    zepa::ResultTable list;
    // The input has to open and parse first: on failure the command returns before it chooses or
    // writes a target.
    if (const std::optional<int> failed = openResultFileIntoList(paths[0], set, list, streams))
        return *failed;

    const zepa::SaveTarget target = zepa::chooseSaveTarget(toFileSystemPath(paths[1]));
    if (!saveResults(target, set, list, time))
        return reportCliFailure(streams, zepa::kSaveFileFailedMessage);
    // Prints the path from the chosen target rather than the argument, so the caller learns which
    // file was written.
    streams.out << pathText(target.path) << '\n';
    streams.out.flush();
    return 0;
}
