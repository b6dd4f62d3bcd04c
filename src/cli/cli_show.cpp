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

    for (int row = 0; row < list.rowCount(); ++row) {
        for (int column = 0; column < zepa::kResultColumns; ++column) {
            if (column > 0)
                streams.out << '\t';
            streams.out << list.cellText(row, column);
        }
        streams.out << '\n';
    }
    return finishCliOutput(streams, 0);
}
