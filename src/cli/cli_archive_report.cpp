// zepa-cli archive report|serials: a lot's report as PDF or CSV, and the serial
// numbers of an upload's tests from a file (one a line, in slot order).

#include "archive/archive_arguments.h"
#include "archive_store/results_archive.h"
#include "cli/cli_archive_support.h"
#include "cli/cli_commands.h"
#include "files/file_name_bytes.h"
#include "files/file_replacement.h"
#include "files/file_system_path.h"
#include "files/regular_file.h"
#include "files/write_failure.h"
#include "report/lot_report_printing.h"
#include "report/lot_report_reading.h"
#include "report/lot_report_text.h"
#include "results/clock.h"
#include "results/result_row.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

namespace {

// Two archive commands, one that writes a lot's tests to a report file and one that stores serial
// numbers against an upload. Both check their arguments before they open the archive, so wrong
// usage ends with status 2 without touching it. The report goes from lot and date range to a
// selection, from there to a report in memory, and then to CSV or PDF. The serials go from the
// file's bytes to lines, then to numbered slots, and are stored in one call before the lookup for
// warnings.
enum class ReportFormat { Pdf, Csv };

std::optional<ReportFormat> reportFormatOf(const QString& path)
{
    // The case of the ending does not matter, so "Lot7.PDF" is a PDF. Other endings give nullopt,
    // which the caller turns into wrong usage.
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return ReportFormat::Pdf;
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return ReportFormat::Csv;
    return std::nullopt;
}

// The lines of a serials file: LF or CRLF line ends; a last line without its end
// counts too. Bytes that are not UTF-8 stay in the text as escapes, as a
// command line's do (file_name_bytes.h), for the archive's rule to refuse.
QStringList serialLines(std::string_view bytes)
{
    QStringList lines;
    while (!bytes.empty()) {
        // find gives npos when no LF is left. Taking the smaller of that and the size makes the
        // rest of the text the last line, and keeps end + 1 below from wrapping round to 0.
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        // One CR at most is dropped here; further blanks go when the caller trims the line.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Empty lines are kept, since a line's place gives its slot: "A\r\n\nB" becomes "A", ""
        // and "B", so B stays with slot 3.
        lines << QString::fromStdU16String(zepa::fileNameFromBytes(line));
        // Steps over the LF too. Without one, end is already the size, and end + 1 would run past
        // the view.
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
    return lines;
}

// Far more than the serials of an upload's 100 tests.
constexpr std::size_t kMaxSerialsFileBytes = 1 << 20;

// Why a serials file could not be read, in a few words.
std::string serialsReadReason(zepa::FileReadFailure failure)
{
    // The caller asks only after a failure, so the default case does not have to deal with None.
    switch (failure) {
    case zepa::FileReadFailure::NotFound:
        return "no such file";
    case zepa::FileReadFailure::AccessDenied:
        return "permission denied";
    case zepa::FileReadFailure::ReadFailed:
        return "a read failed";
    default:
        return "not a regular file";
    }
}

// The lots other than `lot` in `use`, joined for a message; empty when none.
QString otherLots(const std::vector<SerialUse>& use, const QString& lot)
{
    QStringList lots;
    // Entries are compared by their real lot, and the "(no lot)" text is put in only afterwards.
    // An upload without a lot therefore does not list other entries without one.
    for (const SerialUse& entry : use)
        if (entry.lot != lot)
            lots << (entry.lot.isEmpty() ? QStringLiteral("(no lot)") : entry.lot);
    return lots.join(QStringLiteral(", "));
}

}   // namespace

int runArchiveReport(const QStringList& args, const ArchiveChoice& choice, CliStreams streams)
{
    const QString lotOption = QStringLiteral("--lot");
    const std::optional<CliArguments> parsed =
        parseCliArguments(args, {lotOption, QStringLiteral("--since"), QStringLiteral("--until")}, 1);
    if (!parsed)
        return reportCliUsage(streams);
    const std::optional<QString> lot = optionValue(*parsed, lotOption);
    // The parser accepts a command line without --lot, so the need for it is enforced here.
    if (!lot)
        return reportCliFailure(streams, "archive report needs --lot L", kCliUsage);
    if (const std::optional<int> refused = checkArchiveName("lot", lot, streams))
        return *refused;
    if (const std::optional<int> refused = checkArchiveTime(*parsed, streams))
        return *refused;
    const QString output = parsed->paths[0];
    // Settled before the archive is opened, so a name of the wrong kind fails at once and as wrong
    // usage.
    const std::optional<ReportFormat> format = reportFormatOf(output);
    if (!format)
        return reportCliFailure(
            streams, "Cannot write a report as " + output.toStdString() + ": use a name ending in .pdf or .csv",
            kCliUsage);
    TestSelection selection;
    selection.lot = lot->toStdString();
    if (const std::optional<int> failed = readDateRange(*parsed, selection.since, selection.before, streams))
        return *failed;

    // Opening can give neither an archive nor an error. The reading then stays empty and ends at
    // the "No tests archived" message below.
    const OpenedArchive opened = openResultsArchive(choice.location, ArchiveAccess::Read);
    if (opened.error)
        return reportArchiveFailure(streams, opened.error, choice.location);
    LotReportReading reading;
    // --time stands in for the present moment, which lets a script get the same report time on
    // each run.
    if (opened.archive)
        reading = readLotReport(*opened.archive, selection, parsed->time.value_or(zepa::nowSeconds()));
    if (reading.error)
        return reportArchiveFailure(streams, reading.error, choice.location);
    // An empty selection is a failure with status 1, and no output file is written for it. The
    // message mentions the time only if --since or --until narrowed the search.
    if (reading.report.tests.empty())
        return reportCliFailure(streams, "No tests archived in lot \"" + lot->toStdString() + "\""
                                             + (selection.since || selection.before ? " in that time" : ""));

    if (*format == ReportFormat::Csv) {
        if (const auto failure = replaceFileContents(output, zepa::lotReportCsv(reading.report)))
            return reportCliFailure(streams,
                                    "Cannot write " + output.toStdString() + ": " + zepa::fileWriteReason(*failure));
    } else if (const std::optional<PrintFailure> failure = writeLotReportPdf(output, reading.report)) {
        return reportCliFailure(streams, printFailedCliMessage(*failure));
    }
    return 0;
}

int runArchiveSerials(const QStringList& args, const ArchiveChoice& choice, CliStreams streams)
{
    // No options of its own, but the parser takes --time for every command, so it has to be
    // refused here.
    const std::optional<CliArguments> parsed = parseCliArguments(args, {}, 2);
    if (!parsed || parsed->time)
        return reportCliUsage(streams);
    bool ok = false;
    // ok is false for text that is not wholly a number, such as "12x"; zero and negative numbers
    // parse and are caught by the second test.
    const qlonglong id = parsed->paths[0].toLongLong(&ok, 10);
    if (!ok || id <= 0)
        return reportCliFailure(streams, "ID is an upload's number, as archive list shows it", kCliUsage);
    const QString path = parsed->paths[1];
    // Asks for one byte more than the limit, so that a file of exactly 1048576 bytes passes while
    // a longer one shows itself in the size check below.
    const zepa::FileRead file = zepa::readRegularFile(toFileSystemPath(path), kMaxSerialsFileBytes + 1);
    if (file.failure != zepa::FileReadFailure::None)
        return reportCliFailure(streams, "Cannot read " + path.toStdString() + ": " + serialsReadReason(file.failure));
    if (file.bytes.size() > kMaxSerialsFileBytes)
        return reportCliFailure(streams, "Cannot read " + path.toStdString() + ": it is longer than a serials file");
    const QStringList lines = serialLines(file.bytes);
    std::vector<SlotSerial> serials;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString serial = lines[i].trimmed();
        // The first bad line ends the command before the archive is opened, so no serial of the
        // file is stored. The message counts lines from 1, as editors do.
        if (const std::optional<QString> problem = archiveNameProblem("serial", serial))
            return reportCliFailure(
                streams, path.toStdString() + " line " + std::to_string(i + 1) + ": " + problem->toStdString(),
                kCliUsage);
        // Slots count from 1: the first line, at index 0, belongs to test 1.
        serials.push_back({int(i + 1), serial});
    }

    const OpenedArchive opened = openResultsArchive(choice.location, ArchiveAccess::Write, choice.isDefault);
    if (!opened.archive)
        return reportArchiveFailure(streams, opened.error, choice.location);
    const ArchiveAnswer<ArchivedUpload> upload = opened.archive->upload(id);
    if (upload.error)
        return reportArchiveFailure(streams, upload.error, choice.location);
    const int tests = upload.value.summary.tests;
    // Fewer lines than tests are let through, but 101 lines for an upload of 100 tests are refused
    // before anything is stored.
    if (int(serials.size()) > tests)
        return reportCliFailure(streams, path.toStdString() + " has " + std::to_string(serials.size())
                                             + " lines; upload " + std::to_string(id) + " holds "
                                             + std::to_string(tests) + (tests == 1 ? " test" : " tests"));
    if (const ArchiveError error = opened.archive->setSerials(id, serials))
        return reportArchiveFailure(streams, error, choice.location);
    // Accepted, but a serial met in another lot is worth a second look.
    for (const SlotSerial& entry : serials) {
        if (entry.serial.isEmpty())
            continue;
        // The serials are stored by now, so a lookup that fails is passed over and the status
        // stays 0. otherLots drops the upload's own lot, which keeps a serial from being reported
        // for its own entry.
        const ArchiveAnswer<std::vector<SerialUse>> use = opened.archive->serialUse(entry.serial);
        if (!use.error)
            if (const QString lots = otherLots(use.value, upload.value.summary.lot); !lots.isEmpty())
                streams.err << "warning: serial " << entry.serial.toStdString() << " (test "
                            << zepa::testNumberText(entry.slot) << ") is also in lot " << lots.toStdString() << '\n';
    }
    return 0;
}
