// zepa-cli print FILE --pdf OUTPUT.pdf [--time SECONDS]: the printed report of a
// result file's results, through the print engine, into an A4 portrait PDF.

#include "cli/cli_commands.h"
#include "files/file_messages.h"
#include "print/printed_report.h"
#include "print/report_printing.h"
#include "results/clock.h"
#include "results/result_list.h"

#include <cstdint>
#include <optional>

int runPrintCommand(const QStringList& args, CliStreams streams)
{
    const QString pdfOption = QStringLiteral("--pdf");
    const std::optional<CliArguments> parsed = parseCliArguments(args, {pdfOption}, 1);
    if (!parsed || !parsed->options.contains(pdfOption))
        return reportCliUsage(streams);
    const QString& pdfFile = parsed->options.at(pdfOption);

    zepa::ResultSet set{};
    zepa::ResultTable list;
    if (const std::optional<int> failed = openResultFileIntoList(parsed->paths[0], set, list, streams))
        return *failed;
    if (set.count == 0)
        return reportCliFailure(streams, zepa::kNoDataToPrintMessage);

    // --time stands for every page's time of printing; without it each page reads the clock.
    const std::optional<std::int64_t> fixedTime = parsed->time;
    const zepa::PrintClock clock =
        fixedTime ? zepa::PrintClock([t = *fixedTime] { return t; }) : zepa::PrintClock(zepa::nowSeconds);

    // Written beside the target and put in its place only when whole.
    if (const std::optional<PrintFailure> failure = printReportToPdf(pdfFile, list, set.count, clock))
        return reportCliFailure(streams, printFailedCliMessage(*failure));
    return 0;
}
