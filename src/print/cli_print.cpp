// zepa-cli print FILE --pdf OUTPUT.pdf [--time SECONDS]: the printed report of a
// result file's results, through the print engine, into an A4 portrait PDF.

#include "app/cli_commands.h"
#include "files/clock.h"
#include "files/file_messages.h"
#include "files/result_file.h"
#include "print/print_rx.h"
#include "print/printed_report.h"
#include "results/result_list.h"

#include <QFile>

#include <filesystem>

namespace {

// Both file names must be non-empty once parsing succeeds; `time` stays unset unless --time was
// given.
struct PrintArguments {
    QString resultFile;
    QString pdfFile;
    std::optional<std::int64_t> time;
};

// Takes options and the result file in any order; nothing returned means the usage text is due. A
// repeated option keeps its last value.
std::optional<PrintArguments> parseArguments(const QStringList& args)
{
    PrintArguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--pdf") || arg == QLatin1String("--time")) {
            if (i + 1 >= args.size())
                return std::nullopt;
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with "--".
            const QString value = args[++i];
            if (arg == QLatin1String("--pdf")) {
                parsed.pdfFile = value;
            } else {
                bool ok = false;
                parsed.time = value.toLongLong(&ok);
                if (!ok)
                    return std::nullopt;
            }
        } else if (arg.startsWith(QLatin1String("--")) || !parsed.resultFile.isEmpty()) {
            // An unknown option or a second result file refuses the whole command.
            return std::nullopt;
        } else {
            parsed.resultFile = arg;
        }
    }
    if (parsed.resultFile.isEmpty() || parsed.pdfFile.isEmpty())
        return std::nullopt;
    return parsed;
}

}  // namespace

// Reading and the empty check come before the engine starts, so a bad or empty result file ends
// the command before printing to the PDF begins.
int runPrintCommand(const QStringList& args, CliStreams streams)
{
    const std::optional<PrintArguments> parsed = parseArguments(args);
    if (!parsed)
        return reportCliUsage(streams);

    zepa::ResultSet set{};
    const std::filesystem::path path(QFile::encodeName(parsed->resultFile).toStdString());
    switch (zepa::readResultFile(path, set)) {
    case zepa::ReadOutcome::OpenFailed:
        return reportCliFailure(streams, zepa::kOpenFileFailedMessage);
    case zepa::ReadOutcome::FormatError:
        return reportCliFailure(streams, zepa::kFileFormatErrorMessage);
    case zepa::ReadOutcome::Opened:
        break;
    }
    if (set.count == 0)
        return reportCliFailure(streams, zepa::kNoDataToPrintMessage);

    zepa::ResultTable list;
    zepa::fillResultList(list, set);
    // Fixed before the engine starts, so the whole print run comes after it; without --time the
    // clock is left as it is.
    if (parsed->time)
        zepa::setFixedTime(parsed->time);

    CPrintRX engine;
    // The || skips the pages when the PDF cannot be started; a non-zero result from either step
    // gives the same message.
    if (engine.startPrintingToPdf(parsed->pdfFile) != 0
        || zepa::printReportPages(engine, list, set.count) != 0)
        return reportCliFailure(streams, "Cannot write " + parsed->pdfFile.toStdString());
    return 0;
}
