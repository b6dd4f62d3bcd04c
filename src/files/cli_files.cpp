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

namespace {

// Opens `path` as the Open command does, into a set as empty as the window's at
// start, and fills the list from it. Prints the message and gives nullopt on failure.
std::optional<int> openIntoList(const QString& path, zepa::ResultSet& set, zepa::ResultTable& list,
                                CliStreams streams)
{
    switch (zepa::readResultFile(toFileSystemPath(path), set)) {
    case zepa::ReadOutcome::Opened:
        zepa::fillResultList(list, set);
        return std::nullopt;
    case zepa::ReadOutcome::OpenFailed:
        return reportCliFailure(streams, zepa::kOpenFileFailedMessage);
    case zepa::ReadOutcome::FormatError:
        break;
    }
    return reportCliFailure(streams, zepa::kFileFormatErrorMessage);
}

std::optional<std::int64_t> parseSeconds(const QString& text)
{
    bool ok = false;
    const qlonglong seconds = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return std::int64_t(seconds);
}

}  // namespace

int runShowCommand(const QStringList& args, CliStreams streams)
{
    if (args.size() != 1)
        return reportCliUsage(streams);

    zepa::ResultSet set{};
    zepa::ResultTable list;
    if (const std::optional<int> failed = openIntoList(args.front(), set, list, streams))
        return *failed;

    for (int row = 0; row < list.rowCount(); ++row) {
        for (int column = 0; column < zepa::kResultColumns; ++column) {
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
    QStringList paths;
    std::optional<std::int64_t> saveTime;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--time")) {
            if (saveTime || i + 1 >= args.size() || !(saveTime = parseSeconds(args[i + 1])))
                return reportCliUsage(streams);
            ++i;
        } else if (args[i].startsWith(QLatin1Char('-')) && args[i].size() > 1) {
            return reportCliUsage(streams);
        } else {
            paths.append(args[i]);
        }
    }
    if (paths.size() != 2)
        return reportCliUsage(streams);

    // Read once, as Save does when it starts.
    const std::int64_t time = saveTime.value_or(zepa::nowSeconds());

    zepa::ResultSet set{};
    zepa::ResultTable list;
    if (const std::optional<int> failed = openIntoList(paths[0], set, list, streams))
        return *failed;

    const zepa::SaveTarget target = zepa::chooseSaveTarget(toFileSystemPath(paths[1]));
    if (!saveResults(target, set, list, time))
        return reportCliFailure(streams, zepa::kSaveFileFailedMessage);
    streams.out << target.path << '\n';
    streams.out.flush();
    return 0;
}
