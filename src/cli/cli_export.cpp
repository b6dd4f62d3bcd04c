// zepa-cli export FILE OUTPUT [--time SECONDS]: the Save command without the
// window (a result file, a CSV or a text report, by OUTPUT's name).

#include "cli/cli_commands.h"
#include "files/file_messages.h"
#include "files/file_system_path.h"
#include "files/result_saving.h"
#include "files/save_target.h"
#include "results/clock.h"
#include "results/result_list.h"

#include <optional>
#include <ostream>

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
    if (const std::optional<int> failed = openResultFileIntoList(paths[0], set, list, streams))
        return *failed;

    const zepa::SaveTarget target = zepa::chooseSaveTarget(toFileSystemPath(paths[1]));
    if (const SaveOutcome saved = saveResults(target, set, list, time); !saved)
        return reportCliFailure(streams, saveFailedMessage(target, *saved.failure));
    streams.out << pathOutputText(target.path) << '\n';
    return finishCliOutput(streams, 0);
}
