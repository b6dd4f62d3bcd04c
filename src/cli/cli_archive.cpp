// zepa-cli archive import|list|show|export|check: the results archive from a shell.
// The lines on stdout are read by scripts: keep them exactly.

#include "archive/archive_arguments.h"
#include "archive_store/results_archive.h"
#include "cli/cli_archive_support.h"
#include "cli/cli_commands.h"
#include "files/file_system_path.h"
#include "files/result_saving.h"
#include "files/save_target.h"
#include "results/clock.h"
#include "results/local_time.h"
#include "results/result_list.h"

#include <QFileInfo>

#include <climits>
#include <ostream>
#include <string>
#include <utility>

namespace {

// The paths of `args` (every option takes a value), for parseCliArguments.
qsizetype pathCount(const QStringList& args)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // An option and the value after it are skipped together: "--lot A one two" gives 2. A lone
        // "-" counts as a path. An option at the very end moves the index past the list, which
        // just ends the loop.
        if (args[i].startsWith(QLatin1Char('-')) && args[i].size() > 1)
            ++i;
        else
            ++count;
    }
    return count;
}

// Takes a flag (an option without a value) out of `args`; false when it is there twice.
bool takeFlag(QStringList& args, const QString& flag, bool& given)
{
    // Every copy is removed, so the rest can go to parseCliArguments, which takes each option with
    // a value.
    const qsizetype count = args.removeAll(flag);
    given = count > 0;
    return count <= 1;
}

// Stores each file as one upload. Arguments and names are checked before the archive is opened for
// writing, so a refused command leaves it untouched. A file that cannot be read, matched to its
// reference or stored is reported and skipped, and the others still go in; a damaged archive or an
// unreachable server ends the run.
int runImport(QStringList args, const ArchiveChoice& choice, CliStreams streams)
{
    const QString lotOption = QStringLiteral("--lot");
    const QString operatorOption = QStringLiteral("--operator");
    const QString stationOption = QStringLiteral("--station");
    const QString referenceOption = QStringLiteral("--reference");
    const std::optional<CliArguments> parsed =
        parseCliArguments(args, {lotOption, operatorOption, stationOption, referenceOption}, pathCount(args));
    if (!parsed || parsed->paths.isEmpty())
        return reportCliUsage(streams);
    const std::optional<QString> lot = optionValue(*parsed, lotOption);
    const std::optional<QString> operatorName = optionValue(*parsed, operatorOption);
    const std::optional<QString> station = optionValue(*parsed, stationOption);
    for (const auto& [what, name] :
         {std::pair("lot", lot), std::pair("operator", operatorName), std::pair("station", station)})
        if (const std::optional<int> refused = checkArchiveName(what, name, streams))
            return *refused;
    if (const std::optional<int> refused = checkArchiveTime(*parsed, streams))
        return *refused;
    const std::optional<QString> referenceText = optionValue(*parsed, referenceOption);

    OpenedArchive opened = openResultsArchive(choice.location, ArchiveAccess::Write, choice.isDefault);
    if (!opened.archive)
        return reportArchiveFailure(streams, opened.error, choice.location);

    zepa::UploadIdentity identity;
    identity.lot = archiveNameBytes(lot.value_or(QString()));
    identity.operatorName = archiveNameBytes(operatorName.value_or(defaultOperatorName()));
    identity.station = archiveNameBytes(station.value_or(defaultStationName()));
    // Read once, so all files of one run carry the same time, whether given or taken from the
    // clock.
    identity.takenAt = parsed->time.value_or(zepa::nowSeconds());
    identity.programVersion = ZEPA_VERSION;

    // Holds the status of the last failure; a later success does not clear it.
    int status = 0;
    for (qsizetype index = 0; index < parsed->paths.size(); ++index) {
        const QString& path = parsed->paths[index];
        zepa::ResultSet set{};
        if (const std::optional<std::string> error = readResultFileForCli(path, set)) {
            status = reportCliFailure(
                streams, (QFileInfo(path).fileName() + QStringLiteral(": ") + QString::fromStdString(*error).trimmed())
                             .toStdString());
            continue;
        }
        // The identity is shared by all files, so the reference of the file before must not stay
        // in it.
        identity.reference = {};
        if (referenceText) {
            // Looked up for each file anew, because the lookup works on the file's own result set.
            const CliReference looked = lookUpReference(referenceText, set);
            if (!looked.reference) {
                status = reportCliFailure(streams, QFileInfo(path).fileName().toStdString() + ": " + looked.error);
                continue;
            }
            identity.reference = looked.archived;
        }
        // An absolute path, so that the source does not depend on the folder the command ran in.
        identity.source = QFileInfo(path).absoluteFilePath().toStdString();
        // The content is built against the reference just put into the identity, so that has to be
        // set first.
        const StoreOutcome stored =
            opened.archive->store(identity, zepa::contentOf(set, zepa::wiringReferenceOf(identity.reference)));
        // Nothing more goes into a damaged archive.
        if (stored.error.failure == ArchiveFailure::Damaged)
            return reportArchiveFailure(streams, stored.error, choice.location);
        if (stored.error) {
            // Gone away: every later file would only say so again.
            if (stored.error.failure == ArchiveFailure::ServerUnreachable) {
                // The file that failed counts too: with 5 paths and the failure at index 3, 2
                // files are left, the first of them named in the message.
                const qsizetype left = parsed->paths.size() - index;
                return reportCliFailure(streams, archiveErrorText(stored.error, choice.location).toStdString()
                                                     + "\nNot stored: " + std::to_string(left)
                                                     + (left == 1 ? " file" : " files") + ", from "
                                                     + QFileInfo(path).fileName().toStdString() + " on.");
            }
            status = reportArchiveFailure(streams, stored.error, choice.location);
            continue;
        }
        // Finding the upload already there is no failure and leaves the status alone. The flush
        // lets a reader of the output see each id before the next file is worked on.
        streams.out << (stored.alreadyArchived ? "already archived as " : "imported ") << stored.id << '\n';
        streams.out.flush();
    }
    return finishCliOutput(streams, status);
}

// The lot, operator, station and source columns of the list go through here, as they are free text
// in a tab-separated line; the numbers and the time are written directly.
std::string field(const QString& text)
{
    return zepa::tabFieldText(text.toStdString());
}

// Prints one header line and one line per upload. The text is gathered first and written at the
// end, so a failed read leaves no half list on stdout.
int runList(QStringList args, const ArchiveChoice& choice, CliStreams streams)
{
    bool failedOnly = false;
    if (!takeFlag(args, QStringLiteral("--failed"), failedOnly))
        return reportCliUsage(streams);
    const QString lotOption = QStringLiteral("--lot");
    const QString lotLikeOption = QStringLiteral("--lot-like");
    const QString sinceOption = QStringLiteral("--since");
    const QString untilOption = QStringLiteral("--until");
    const QString operatorOption = QStringLiteral("--operator");
    const QString stationOption = QStringLiteral("--station");
    const std::optional<CliArguments> parsed =
        parseCliArguments(args, {lotOption, lotLikeOption, sinceOption, untilOption, operatorOption, stationOption}, 0);
    // The parser can return a time without being given an option for it; listing has no use for
    // one, so it is refused rather than ignored.
    if (!parsed || parsed->time)
        return reportCliUsage(streams);
    UploadFilter filter;
    filter.lot = optionValue(*parsed, lotOption);
    filter.lotContaining = optionValue(*parsed, lotLikeOption);
    if (filter.lotContaining && filter.lotContaining->isEmpty())
        filter.lotContaining.reset();   // every lot holds the empty text
    filter.operatorName = optionValue(*parsed, operatorOption);
    filter.station = optionValue(*parsed, stationOption);
    filter.failedOnly = failedOnly;
    for (const auto& [what, name] : {std::pair("lot", filter.lot), std::pair("operator", filter.operatorName),
                                     std::pair("station", filter.station)})
        if (const std::optional<int> refused = checkArchiveName(what, name, streams))
            return *refused;
    if (const std::optional<int> failed = readDateRange(*parsed, filter.since, filter.before, streams))
        return *failed;

    std::string lines = "id\ttime\tlot\toperator\tstation\tsource\ttests\tpass\tfail\tempty\terror\n";
    const OpenedArchive opened = openResultsArchive(choice.location, ArchiveAccess::Read);
    if (opened.error)
        return reportArchiveFailure(streams, opened.error, choice.location);
    // A missing archive comes back without an error. For a list that is no failure: only the
    // header is printed.
    if (opened.archive) {
        // INT_MAX as the limit asks for every match at once, as there is no paging here.
        const ArchiveAnswer<std::vector<UploadSummary>> answer = opened.archive->uploads(filter, 0, INT_MAX);
        if (answer.error)
            return reportArchiveFailure(streams, answer.error, choice.location);
        for (const UploadSummary& upload : answer.value) {
            // The fields must stay in the order of the titles in the header line.
            lines += std::to_string(upload.id) + '\t' + zepa::formatLocalTime(upload.takenAt, "%Y-%m-%dT%H:%M:%S")
                     + '\t' + field(upload.lot) + '\t' + field(upload.operatorName) + '\t' + field(upload.station)
                     + '\t' + field(upload.source) + '\t' + std::to_string(upload.tests) + '\t'
                     + std::to_string(upload.counts.pass) + '\t' + std::to_string(upload.counts.fail) + '\t'
                     + std::to_string(upload.counts.empty) + '\t' + std::to_string(upload.counts.error) + '\n';
        }
    }
    streams.out << lines;
    return finishCliOutput(streams, 0);
}

// The upload ID names, read back; on failure the exit status.
std::optional<int> readUpload(const QString& idText, const ArchiveChoice& choice, zepa::ResultSet& set,
                              CliStreams streams)
{
    bool ok = false;
    // The whole text has to be a decimal number above 0: "12" is taken, while "12x", "0" and "-3"
    // are refused before the archive is opened.
    const qlonglong id = idText.toLongLong(&ok, 10);
    if (!ok || id <= 0)
        return reportCliFailure(streams, "ID is an upload's number, as archive list shows it", kCliUsage);
    const OpenedArchive opened = openResultsArchive(choice.location, ArchiveAccess::Read);
    if (opened.error)
        return reportArchiveFailure(streams, opened.error, choice.location);
    // Unlike in a list, a missing archive is a failure here, as there is no upload to read from
    // it.
    if (!opened.archive)
        return reportArchiveFailure(streams, {ArchiveFailure::NotFound, {}}, choice.location);
    const ArchiveAnswer<ArchivedUpload> answer = opened.archive->upload(id);
    if (answer.error)
        return reportArchiveFailure(streams, answer.error, choice.location);
    // Reached only on success, so the caller's set stays unchanged in the failure cases.
    set = answer.value.set;
    return std::nullopt;
}

// Prints an archived upload as a result list: the stored set is read back and the list is worked
// out from it anew.
int runShow(const QStringList& args, const ArchiveChoice& choice, CliStreams streams)
{
    const std::optional<CliArguments> parsed = parseCliArguments(args, {}, 1);
    if (!parsed || parsed->time)
        return reportCliUsage(streams);
    zepa::ResultSet set{};
    if (const std::optional<int> failed = readUpload(parsed->paths[0], choice, set, streams))
        return *failed;
    zepa::ResultTable list;
    zepa::fillResultList(list, set);
    printResultList(list, streams);
    return finishCliOutput(streams, 0);
}

// Writes an archived upload back to a file. The paths are the upload's ID and the target, in this
// order. The upload is read before the target is chosen, so an unknown ID ends the command before
// anything is saved.
int runExport(const QStringList& args, const ArchiveChoice& choice, CliStreams streams)
{
    const std::optional<CliArguments> parsed = parseCliArguments(args, {}, 2);
    if (!parsed)
        return reportCliUsage(streams);
    if (const std::optional<int> refused = checkArchiveTime(*parsed, streams))
        return *refused;
    // The time goes to the save and defaults to now; it is not taken from the archived upload.
    const std::int64_t time = parsed->time.value_or(zepa::nowSeconds());
    zepa::ResultSet set{};
    if (const std::optional<int> failed = readUpload(parsed->paths[0], choice, set, streams))
        return *failed;
    zepa::ResultTable list;
    zepa::fillResultList(list, set);
    const zepa::SaveTarget target = zepa::chooseSaveTarget(toFileSystemPath(parsed->paths[1]));
    if (const SaveOutcome saved = saveResults(target, set, list, time); !saved)
        return reportCliFailure(streams, saveFailedMessage(target, *saved.failure));
    // Prints the path chosen for the save, which need not be spelled as in the argument.
    streams.out << pathOutputText(target.path) << '\n';
    return finishCliOutput(streams, 0);
}

// Reads the whole archive: "ok" on stdout when it is sound, SQLite's findings on stderr when not.
int runCheck(const QStringList& args, const ArchiveChoice& choice, CliStreams streams)
{
    const std::optional<CliArguments> parsed = parseCliArguments(args, {}, 0);
    if (!parsed || parsed->time)
        return reportCliUsage(streams);
    const OpenedArchive opened = openResultsArchive(choice.location, ArchiveAccess::Read);
    if (opened.error)
        return reportArchiveFailure(streams, opened.error, choice.location);
    // A missing archive must not pass as sound, so it fails before "ok" can be printed.
    if (!opened.archive)
        return reportCliFailure(
            streams,
            QStringLiteral("There is no archive %1 to check.").arg(archiveDisplayName(choice.location)).toStdString());
    if (const ArchiveError error = opened.archive->checkIntegrity(ArchiveCheck::Full))
        return reportArchiveFailure(streams, error, choice.location);
    streams.out << "ok\n";
    streams.out.flush();
    return 0;
}

}   // namespace

// Picks the subcommand. The archive options are taken out of a copy of the arguments first, so
// what then stands first is the verb and the rest belongs to it.
int runArchiveCommand(const QStringList& arguments, CliStreams streams)
{
    QStringList args = arguments;
    const std::optional<CliArchiveOptions> options = takeCliArchiveOptions(args, false);
    if (!options || args.isEmpty())
        return reportCliUsage(streams);
    const QString verb = args.takeFirst();
    if (verb == QLatin1String("import"))
        return runImport(args, options->choice, streams);
    if (verb == QLatin1String("list"))
        return runList(args, options->choice, streams);
    if (verb == QLatin1String("show"))
        return runShow(args, options->choice, streams);
    if (verb == QLatin1String("export"))
        return runExport(args, options->choice, streams);
    if (verb == QLatin1String("report"))
        return runArchiveReport(args, options->choice, streams);
    if (verb == QLatin1String("serials"))
        return runArchiveSerials(args, options->choice, streams);
    if (verb == QLatin1String("check"))
        return runCheck(args, options->choice, streams);
    return reportCliUsage(streams);
}
