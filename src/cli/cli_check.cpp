// zepa-cli check FILE [--reference REF]: every test of a result file against a
// reference, one line each; the exit status says whether any cable failed.

#include "cli/check_report_line.h"
#include "cli/cli_commands.h"
#include "results/result_record.h"
#include "results/wiring_check.h"

#include <optional>
#include <ostream>
#include <string>

int runCheckCommand(const QStringList& args, CliStreams streams)
{
    const QString referenceOption = QStringLiteral("--reference");
    const std::optional<CliArguments> parsed = parseCliArguments(args, {referenceOption}, 1);
    if (!parsed || parsed->time)
        return reportCliUsage(streams);

    zepa::ResultSet set{};
    if (const std::optional<std::string> error = readResultFileForCli(parsed->paths[0], set))
        return reportCliFailure(streams, *error, kCliUsage);
    const CliReference reference = lookUpReference(optionValue(*parsed, referenceOption), set);
    if (!reference.reference)
        return reportCliFailure(streams, reference.error, kCliUsage);

    // Every line is made before the first is written: a script reads all of them or none.
    std::string lines;
    bool anyFailed = false;
    for (int slot = 0; slot < set.count; ++slot) {
        const zepa::WiringCheck check = zepa::checkWiring(set.records[slot], *reference.reference);
        lines += zepa::checkReportLine(slot + 1, check);
        lines += '\n';
        anyFailed = anyFailed || check.failed();
    }
    streams.out << lines;
    return finishCliOutput(streams, anyFailed ? kCliFailed : 0);
}
