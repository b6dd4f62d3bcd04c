// zepa-cli part add|list|show|verify|approve: parts and their reference wiring
// in the archive. The lines on stdout are read by scripts: keep them exactly.

#include "archive/archive_arguments.h"
#include "archive/part_wiring.h"
#include "archive/wire_list.h"
#include "archive_store/results_archive.h"
#include "cli/cli_archive_support.h"
#include "cli/cli_commands.h"
#include "cli/cli_part_support.h"
#include "cli/test_number_argument.h"
#include "files/file_system_path.h"
#include "files/regular_file.h"
#include "results/clock.h"
#include "results/local_time.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Far more than a wire list of 40 pins and its comments.
constexpr std::size_t kMaxWireListBytes = 1 << 20;

// The number of pins `text` gives (1..40); nothing when it is not one.
std::optional<int> pinCountOf(const QString& text)
{
    // At most two digits and nothing else, so std::stoi below can neither throw nor overflow: "8"
    // and "08" give 8, while "+8", " 8", "8.0" and "040" are refused.
    const std::string digits = text.toStdString();
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int pins = std::stoi(digits);
    // Digits alone do not make a pin count: "0", "00" and "41" come this far and are refused here.
    return pins >= 1 && pins <= zepa::kMaxPins ? std::optional<int>(pins) : std::nullopt;
}

// The links of the wire list at `path`, for `pins` pins, or nothing without
// them: then the highest pin the list names. On failure the message is printed
// and `status` set.
std::optional<zepa::WiringMap> readWireListFile(const QString& path, std::optional<int> pins, CliStreams streams,
                                                int& status)
{
    const std::string shown = path.toStdString();
    // One byte more than the limit is asked for, so a file that is too long can be told from one
    // that just fits: 1048576 bytes pass the size check below, 1048577 do not.
    const zepa::FileRead file = zepa::readRegularFile(toFileSystemPath(path), kMaxWireListBytes + 1);
    if (file.failure != zepa::FileReadFailure::None) {
        status =
            reportCliFailure(streams, "Cannot read the wire list " + zepa::fileReadFailureReason(file.failure, shown));
        return std::nullopt;
    }
    if (file.bytes.size() > kMaxWireListBytes) {
        status = reportCliFailure(streams, shown + ": it is longer than a wire list");
        return std::nullopt;
    }
    // Without --pins the list is read as if for the largest part; the real count is worked out
    // from its links afterwards.
    const zepa::WireListReading reading = zepa::readWireList(file.bytes, pins.value_or(zepa::kMaxPins));
    if (!reading.links) {
        status = reportCliFailure(streams, shown + ": " + zepa::wireListErrorText(reading.error));
        return std::nullopt;
    }
    // A pin count of 0 stands for "not known yet" and must not leave this function: the block
    // below replaces it or fails.
    zepa::WiringMap wiring{pins.value_or(0), *reading.links};
    // Both ends of a link count, as a wire may cross: A05-B07 and A12-BGD give 12 pins, the ground
    // line left out. Pins above the highest linked one cannot be seen this way, so a part whose
    // last pins are unwired needs --pins.
    if (!pins) {
        for (const zepa::WiringLink& link : wiring.links)
            for (const int line : {link.endA, link.endB})
                if (line != zepa::kGroundLine)
                    wiring.pinCount = std::max(wiring.pinCount, line);
        // Still 0 when no end of a link was a pin. It counts as wrong usage, since giving --pins
        // settles it.
        if (wiring.pinCount == 0) {
            status = reportCliFailure(streams, shown + ": it links no pin but the ground lines: give the part's --pins",
                                      kCliUsage);
            return std::nullopt;
        }
    }
    return wiring;
}

// Builds the whole part, key, texts and wiring, before the archive is opened for writing, so wrong
// arguments or an unreadable source end the command without touching the archive.
int runAdd(const QStringList& args, const ArchiveChoice& choice, CliStreams streams)
{
    const QString revisionOption = QStringLiteral("--revision");
    const QString fromTestOption = QStringLiteral("--from-test");
    const QString wireListOption = QStringLiteral("--wire-list");
    const QString straightOption = QStringLiteral("--straight");
    const QString straightGroundOption = QStringLiteral("--straight-gd");
    const QString pinsOption = QStringLiteral("--pins");
    const QString descriptionOption = QStringLiteral("--description");
    const QString customerOption = QStringLiteral("--customer");
    const std::optional<CliArguments> parsed =
        parseCliArguments(args,
                          {revisionOption, fromTestOption, wireListOption, straightOption, straightGroundOption,
                           pinsOption, descriptionOption, customerOption},
                          1);
    if (!parsed)
        return reportCliUsage(streams);
    const std::optional<QString> revision = optionValue(*parsed, revisionOption);
    int sources = 0;
    // Exactly one source of wiring must be named: "--straight 8 --wire-list w.csv" counts 2 and is
    // refused, as is none at all. --pins goes with a wire list only, because the other sources
    // bring their own pin count.
    for (const QString& option : {fromTestOption, wireListOption, straightOption, straightGroundOption})
        sources += parsed->options.count(option) ? 1 : 0;
    if (!revision || sources != 1 || (parsed->options.count(pinsOption) && !parsed->options.count(wireListOption)))
        return reportCliUsage(streams);
    // Must come before the time is used for createdAt below.
    if (const std::optional<int> refused = checkArchiveTime(*parsed, streams))
        return *refused;

    zepa::Part part;
    // findPart and runApprove turn the typed name into bytes with the same call; a different
    // conversion here would store a key that they could not find again.
    part.key = {archiveNameBytes(parsed->paths[0]), archiveNameBytes(*revision)};
    if (const std::optional<std::string> problem = zepa::partKeyProblem(part.key))
        return reportCliFailure(streams, *problem, kCliUsage);
    // Each round checks one option and writes it through the pointer into `part`. An option left
    // out is stored as empty text.
    for (const auto& [what, option, field] : {std::tuple("description", descriptionOption, &part.description),
                                              std::tuple("customer", customerOption, &part.customer)}) {
        const std::optional<QString> value = optionValue(*parsed, option);
        if (const std::optional<int> refused = checkArchiveName(what, value, streams))
            return *refused;
        *field = archiveNameBytes(value.value_or(QString()));
    }
    part.createdAt = parsed->time.value_or(zepa::nowSeconds());

    std::optional<zepa::WiringMap> wiring;
    int status = 0;
    if (const std::optional<QString> sample = optionValue(*parsed, fromTestOption)) {
        // An unusable sample is an ordinary failure here, so it gets kCliFailed; runVerify passes
        // kCliUsage for the same mistake.
        const CliSampleTest test = readSampleTest(*sample, "--from-test", kCliFailed, streams);
        if (!test.record)
            return test.status;
        wiring = zepa::wiringOfTest(*test.record);
    } else if (const std::optional<QString> path = optionValue(*parsed, wireListOption)) {
        std::optional<int> pins;
        if (const std::optional<QString> text = optionValue(*parsed, pinsOption)) {
            // The assignment inside the condition is meant: it keeps the count and tests it at
            // once. Without --pins, `pins` stays empty and readWireListFile finds the count.
            if (!(pins = pinCountOf(*text)))
                return reportCliFailure(streams, "--pins takes the part's pin count, 1 to 40", kCliUsage);
        }
        // readWireListFile has already printed its message and set `status` when it returns
        // nothing.
        if (!(wiring = readWireListFile(*path, pins, streams, status)))
            return status;
    } else {
        // One source was counted above and it was neither of the first two, so exactly one of the
        // two straight options is present and the optionValue below has a value to dereference.
        const bool ground = parsed->options.count(straightGroundOption) > 0;
        const std::optional<int> pins =
            pinCountOf(*optionValue(*parsed, ground ? straightGroundOption : straightOption));
        if (!pins)
            return reportCliFailure(
                streams, std::string(ground ? "--straight-gd" : "--straight") + " takes the part's pin count, 1 to 40",
                kCliUsage);
        wiring = zepa::straightWiring(*pins, ground);
    }
    // Each branch above either filled `wiring` or returned, so it holds a value here.
    part.pinCount = wiring->pinCount;
    part.links = wiring->links;

    OpenedArchive opened = openResultsArchive(choice.location, ArchiveAccess::Write, choice.isDefault);
    if (!opened.archive)
        return reportArchiveFailure(streams, opened.error, choice.location);
    if (const ArchiveError error = opened.archive->addPart(part))
        return reportArchiveFailure(streams, error, choice.location);
    // Scripts read this line, singular forms included: "(draft, 1 pin, 1 link)" but "(draft, 8
    // pins, 9 links)".
    streams.out << "added " << zepa::partKeyText(part.key) << " (draft, " << part.pinCount
                << (part.pinCount == 1 ? " pin, " : " pins, ") << part.links.size()
                << (part.links.size() == 1 ? " link)" : " links)") << '\n';
    // The part is already stored at this point: when stdout fails, the command reports failure
    // although the revision was added, and adding it again would meet the stored one.
    return finishCliOutput(streams, 0);
}

// Names and descriptions are free text, and a raw TAB or line break in one would break the row
// that scripts split; each text column of the list goes through here.
std::string field(const std::string& text)
{
    return zepa::tabFieldText(text);
}

// Collects the whole table in a string before writing any of it, so an archive that fails halfway
// leaves stdout empty instead of ending in a cut-off list.
int runList(const QStringList& args, const ArchiveChoice& choice, CliStreams streams)
{
    const std::optional<CliArguments> parsed = parseCliArguments(args, {}, 0);
    // parseCliArguments accepts --time for every command, so a verb that has no use for it must
    // refuse it itself.
    if (!parsed || parsed->time)
        return reportCliUsage(streams);
    std::string lines = "number\trevision\tstate\tpins\tlinks\tapproved_by\tapproved_at\tdescription\n";
    const OpenedArchive opened = openResultsArchive(choice.location, ArchiveAccess::Read);
    // The error is tested, not the archive: opening for reading may give neither, and that counts
    // as an archive without parts. The output is then the header line alone, with exit status 0.
    if (opened.error)
        return reportArchiveFailure(streams, opened.error, choice.location);
    if (opened.archive) {
        const ArchiveAnswer<std::vector<zepa::Part>> answer = opened.archive->parts(std::nullopt);
        if (answer.error)
            return reportArchiveFailure(streams, answer.error, choice.location);
        for (const zepa::Part& part : answer.value) {
            const bool approved = part.state == zepa::PartState::Approved;
            // The order must match the header line above. A draft leaves approved_by and
            // approved_at empty but keeps their TABs, so the description is the eighth column in
            // each row.
            lines += field(part.key.number) + '\t' + field(part.key.revision) + '\t'
                     + std::string(zepa::partStateWord(part.state)) + '\t' + std::to_string(part.pinCount) + '\t'
                     + zepa::partLinksText(part.links) + '\t' + (approved ? field(part.approvedBy) : std::string())
                     + '\t' + (approved ? zepa::formatLocalTime(part.approvedAt, "%Y-%m-%dT%H:%M:%S") : std::string())
                     + '\t' + field(part.description) + '\n';
        }
    }
    streams.out << lines;
    return finishCliOutput(streams, 0);
}

// Shows drafts as well as approved revisions, because findPart is not asked to judge. A part
// without links prints nothing and still ends with 0.
int runShow(const QStringList& args, const ArchiveChoice& choice, CliStreams streams)
{
    const std::optional<CliArguments> parsed = parseCliArguments(args, {}, 1);
    if (!parsed || parsed->time)
        return reportCliUsage(streams);
    const CliPart found = findPart(parsed->paths[0], false, choice, streams);
    if (!found.part)
        return found.status;
    std::string lines;
    for (const zepa::WiringLink& link : found.part->links)
        lines += zepa::linkText(link) + '\n';
    streams.out << lines;
    return finishCliOutput(streams, 0);
}

// Exit status 1 with lines on stdout means that the sample differs. A part that cannot be found
// also ends with 1, but with its message on stderr and nothing on stdout.
int runVerify(const QStringList& args, const ArchiveChoice& choice, CliStreams streams)
{
    const QString sampleOption = QStringLiteral("--sample");
    const std::optional<CliArguments> parsed = parseCliArguments(args, {sampleOption}, 1);
    if (!parsed || parsed->time || !parsed->options.count(sampleOption))
        return reportCliUsage(streams);
    // findPart parses the same text again later; parsing it here first reports a malformed part
    // name before the sample file is read.
    const zepa::ParsedPartKey key = zepa::parsePartKeyText(archiveNameBytes(parsed->paths[0]), false);
    if (!key.key)
        return reportCliFailure(streams, key.error, kCliUsage);
    const CliSampleTest sample = readSampleTest(*optionValue(*parsed, sampleOption), "--sample", kCliUsage, streams);
    if (!sample.record)
        return sample.status;
    const CliPart found = findPart(parsed->paths[0], false, choice, streams);
    if (!found.part)
        return found.status;
    std::string lines;
    const std::vector<std::string> differences = zepa::wiringDifferences(found.part->wiring(), *sample.record);
    for (const std::string& line : differences)
        lines += line + '\n';
    streams.out << lines;
    // finishCliOutput may replace this status when the lines could not be written, so 0 means both
    // that nothing differs and that the output went through.
    return finishCliOutput(streams, differences.empty() ? 0 : kCliFailed);
}

// Opens the archive for writing only after the time, the key and the approver's name have been
// checked.
int runApprove(const QStringList& args, const ArchiveChoice& choice, CliStreams streams)
{
    const QString byOption = QStringLiteral("--by");
    const std::optional<CliArguments> parsed = parseCliArguments(args, {byOption}, 1);
    if (!parsed)
        return reportCliUsage(streams);
    if (const std::optional<int> refused = checkArchiveTime(*parsed, streams))
        return *refused;
    const zepa::ParsedPartKey key = zepa::parsePartKeyText(archiveNameBytes(parsed->paths[0]), false);
    if (!key.key)
        return reportCliFailure(streams, key.error, kCliUsage);
    // The default name passes the same checks as a typed one, since both go through `by`.
    const QString by = optionValue(*parsed, byOption).value_or(defaultOperatorName());
    if (const std::optional<int> refused = checkArchiveName("approver", by, streams))
        return *refused;
    // Reached by --by "" as well as by an empty default name; an approval must name somebody.
    if (by.isEmpty())
        return reportCliFailure(streams, "--by names who approves the part", kCliUsage);

    OpenedArchive opened = openResultsArchive(choice.location, ArchiveAccess::Write, choice.isDefault);
    if (!opened.archive)
        return reportArchiveFailure(streams, opened.error, choice.location);
    // The approval time is more than a note: when a part is named without @REV, the revision
    // approved last is the one that judges, so a --time in the past can leave an older revision in
    // force.
    if (const ArchiveError error =
            opened.archive->approvePart(*key.key, archiveNameBytes(by), parsed->time.value_or(zepa::nowSeconds())))
        return reportArchiveFailure(streams, error, choice.location);
    streams.out << "approved " << zepa::partKeyText(*key.key) << '\n';
    return finishCliOutput(streams, 0);
}

}   // namespace

// Works on a copy because the archive options are taken out of the list before the verb is read.
// They must be gone by then, as each verb's own parseCliArguments refuses an option it was not
// told about.
int runPartCommand(const QStringList& arguments, CliStreams streams)
{
    QStringList args = arguments;
    const std::optional<CliArchiveOptions> options = takeCliArchiveOptions(args, false);
    if (!options || args.isEmpty())
        return reportCliUsage(streams);
    const QString verb = args.takeFirst();
    if (verb == QLatin1String("add"))
        return runAdd(args, options->choice, streams);
    if (verb == QLatin1String("list"))
        return runList(args, options->choice, streams);
    if (verb == QLatin1String("show"))
        return runShow(args, options->choice, streams);
    if (verb == QLatin1String("verify"))
        return runVerify(args, options->choice, streams);
    if (verb == QLatin1String("approve"))
        return runApprove(args, options->choice, streams);
    // An unknown verb is wrong usage, like a missing one.
    return reportCliUsage(streams);
}
