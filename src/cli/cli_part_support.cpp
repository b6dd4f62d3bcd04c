/*
 * Turns two kinds of command-line text into data: FILE:N into one tested record of a result file,
 * and a part name into a part read from the archive. Both functions return either the value or an
 * exit status, and a failure's message is printed before they return, so a caller only passes the
 * status on. Neither writes to stdout or changes the archive. The checks run from the text to the
 * storage: malformed text is reported before a file or the archive is opened.
 */
#include "cli/cli_part_support.h"

#include "archive_store/results_archive.h"
#include "cli/cli_archive_support.h"
#include "cli/test_number_argument.h"
#include "results/result_row.h"
#include "results/wiring_links.h"

#include <string>

CliSampleTest readSampleTest(const QString& text, const char* option, int unusableStatus, CliStreams streams)
{
    // The last colon splits the text, so a path may hold colons itself: "C:/lots/a.tsi:3" is test
    // 3 of "C:/lots/a.tsi". A colon at position 0 leaves no file name and is refused, like no
    // colon at all.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    const std::optional<int> number =
        colon > 0 ? zepa::parseTestNumber(text.mid(colon + 1).toStdString()) : std::nullopt;
    if (!number)
        return {std::nullopt,
                reportCliFailure(streams, std::string(option) + " takes FILE:N, test N (1 to 100) of a result file",
                                 kCliUsage)};
    const QString path = text.left(colon);
    zepa::ResultSet set{};
    if (const std::optional<std::string> error = readResultFileForCli(path, set))
        return {std::nullopt, reportCliFailure(streams, *error, unusableStatus)};
    const std::string label = path.toStdString() + " test " + zepa::testNumberText(*number);
    // Must stand before the record is picked: a number past the file's count would otherwise reach
    // a slot that holds no test of this file.
    if (*number > set.count)
        return {std::nullopt, reportCliFailure(streams,
                                               label + " is out of range (the file holds " + std::to_string(set.count)
                                                   + (set.count == 1 ? " test)" : " tests)"),
                                               unusableStatus)};
    // Tests are numbered from 1 and records from 0: test 3 is records[2].
    const zepa::ResultRecord& record = set.records[std::size_t(*number - 1)];
    switch (zepa::recordStateOf(record)) {
    case zepa::RecordState::Empty:
        return {std::nullopt, reportCliFailure(streams, label + " is empty", unusableStatus)};
    case zepa::RecordState::Damaged:
        return {std::nullopt, reportCliFailure(streams, label + " is damaged", unusableStatus)};
    case zepa::RecordState::Tested:
        break;
    }
    // The record is copied into the result, as `set` ends with this function.
    return {record, 0};
}

namespace {

CliPart failed(CliStreams streams, const std::string& message, int status = kCliFailed)
{
    return {std::nullopt, reportCliFailure(streams, message, status)};
}

CliPart failed(CliStreams streams, const ArchiveError& error, const QString& location)
{
    return {std::nullopt, reportArchiveFailure(streams, error, location)};
}

}   // namespace

CliPart findPart(const QString& text, bool forJudging, const ArchiveChoice& choice, CliStreams streams)
{
    const zepa::ParsedPartKey parsed = zepa::parsePartKeyText(archiveNameBytes(text), forJudging);
    if (!parsed.key)
        return failed(streams, parsed.error, kCliUsage);
    const zepa::PartKey& key = *parsed.key;
    // Empty only for judging, since `forJudging` told the parser whether a NUMBER alone will do.
    const bool revisionNamed = !key.revision.empty();
    const QString named = QString::fromStdString(revisionNamed ? zepa::partKeyText(key) : key.number);
    const OpenedArchive opened = openResultsArchive(choice.location, ArchiveAccess::Read);
    if (opened.error)
        return failed(streams, opened.error, choice.location);
    // No error and no archive means that nothing is stored yet, so the part is reported as not
    // found, just as if the archive were there without it.
    if (!opened.archive)
        return failed(streams, {ArchiveFailure::PartNotFound, named}, choice.location);

    // A named revision is taken as it is. Showing and verifying accept a draft, so that it can be
    // checked before it is approved; judging does not.
    if (revisionNamed) {
        const ArchiveAnswer<zepa::Part> answer = opened.archive->part(key);
        if (answer.error)
            return failed(streams, answer.error, choice.location);
        if (forJudging && answer.value.state != zepa::PartState::Approved)
            return failed(streams, "Part " + zepa::partKeyText(key)
                                       + " is a draft: only an approved revision judges cables (zepa-cli part "
                                         "approve "
                                       + zepa::partKeyText(key) + ").");
        return {answer.value, 0};
    }
    const ArchiveAnswer<std::vector<zepa::Part>> answer = opened.archive->parts(key.number);
    if (answer.error)
        return failed(streams, answer.error, choice.location);
    // Comes first, so that an unknown number is not reported as a part without an approved
    // revision.
    if (answer.value.empty())
        return failed(streams, {ArchiveFailure::PartNotFound, named}, choice.location);
    // currentApprovedRevision gives null in two cases, and this flag tells them apart: approvals
    // in the same second, where no revision is the latest, or no approval at all. The part it
    // points to lies in `answer` and is copied out before that goes.
    bool ambiguous = false;
    if (const zepa::Part* current = zepa::currentApprovedRevision(answer.value, &ambiguous))
        return {*current, 0};
    if (ambiguous)
        return failed(streams,
                      "Part " + key.number + " has revisions approved in the same second: name one as NUMBER@REV.");
    return failed(streams,
                  "Part " + key.number + " has no approved revision: only an approved revision judges cables.");
}
