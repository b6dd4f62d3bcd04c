// zepa-cli check FILE [--reference REF | --part NUMBER[@REV]]: every test of a
// result file against a reference, one line each; the exit status says whether
// any cable failed.

#include "archive/part.h"
#include "cli/check_report_line.h"
#include "cli/cli_archive_support.h"
#include "cli/cli_commands.h"
#include "cli/cli_part_support.h"
#include "results/result_record.h"
#include "results/wiring_check.h"

#include <optional>
#include <ostream>
#include <string>

int runCheckCommand(const QStringList& arguments, CliStreams streams)
{
    QStringList args = arguments;
    const std::optional<CliArchiveOptions> options = takeCliArchiveOptions(args, false);
    const QString referenceOption = QStringLiteral("--reference");
    const QString partOption = QStringLiteral("--part");
    const std::optional<CliArguments> parsed = parseCliArguments(args, {referenceOption, partOption}, 1);
    if (!options || !parsed || parsed->time
        || (parsed->options.count(referenceOption) && parsed->options.count(partOption)))
        return reportCliUsage(streams);

    zepa::ResultSet set{};
    if (const std::optional<std::string> error = readResultFileForCli(parsed->paths[0], set))
        return reportCliFailure(streams, *error, kCliUsage);
    std::optional<zepa::WiringReference> reference;
    if (const std::optional<QString> partText = optionValue(*parsed, partOption)) {
        // A part judges by its approved revision's links, as a test reference would.
        const CliPart found = findPart(*partText, true, options->choice, streams);
        if (!found.part)
            return found.status;
        reference = zepa::partReference(*found.part);
    } else {
        CliReference looked = lookUpReference(optionValue(*parsed, referenceOption), set);
        if (!looked.reference)
            return reportCliFailure(streams, looked.error, kCliUsage);
        reference = std::move(looked.reference);
    }

    // Every line is made before the first is written: a script reads all of them or none.
    std::string lines;
    bool anyFailed = false;
    for (int slot = 0; slot < set.count; ++slot) {
        const zepa::WiringCheck check = zepa::checkWiring(set.records[slot], *reference);
        lines += zepa::checkReportLine(slot + 1, check);
        lines += '\n';
        anyFailed = anyFailed || check.failed();
    }
    streams.out << lines;
    return finishCliOutput(streams, anyFailed ? kCliFailed : 0);
}
