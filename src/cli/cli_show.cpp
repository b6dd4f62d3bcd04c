// zepa-cli show FILE: the result list of a result file, one TAB-separated line a row.

#include "cli/cli_commands.h"
#include "results/result_list.h"

#include <optional>
#include <ostream>

int runShowCommand(const QStringList& args, CliStreams streams)
{
    const std::optional<CliArguments> parsed = parseCliArguments(args, {}, 1);
    if (!parsed || parsed->time)
        return reportCliUsage(streams);

    zepa::ResultSet set{};
    zepa::ResultTable list;
    if (const std::optional<int> failed = openResultFileIntoList(parsed->paths[0], set, list, streams))
        return *failed;

    printResultList(list, streams);
    return finishCliOutput(streams, 0);
}
