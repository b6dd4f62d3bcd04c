/*
 * Shared steps of the archive commands: taking the archive options out of the arguments, checking
 * names and times, and turning dates into seconds. The checks return nullopt to go on, or an exit
 * status once the message is printed, so a caller returns that status at once.
 * takeCliArchiveOptions has to run before parseCliArguments, which refuses options it was not told
 * of.
 */
#include "cli/cli_archive_support.h"

#include "archive/archive_arguments.h"
#include "archive_store/results_archive.h"
#include "files/file_system_path.h"

#include <QDateTime>

#include <string>
#include <vector>

std::optional<CliArchiveOptions> takeCliArchiveOptions(QStringList& args, bool flagAllowed)
{
    // As the system's bytes and back: any argument may be a path that is not UTF-8.
    std::vector<std::string> plain;
    for (const QString& arg : args)
        plain.push_back(toPathBytes(arg));
    const zepa::SharedArchiveOptions shared = zepa::takeSharedArchiveOptions(plain, flagAllowed);
    // args is still untouched at this point; it is rebuilt below from what the shared parser left
    // in plain.
    if (!shared.ok)
        return std::nullopt;
    args.clear();
    for (const std::string& arg : plain)
        args.append(fromPathBytes(arg));

    CliArchiveOptions options;
    options.noArchive = shared.noArchive;
    std::optional<QString> given;
    if (shared.archive)
        given = fromPathBytes(*shared.archive);
    // Without --archive, given is empty and the choice is left to chooseArchive.
    options.choice = chooseArchive(given);
    return options;
}

namespace {

// Seconds since 1970 of a local date; `endOfDay` moves a bare date to the next midnight.
std::int64_t secondsOf(const zepa::ArchiveDate& date, bool endOfDay)
{
    QDateTime time(QDate(date.year, date.month, date.day), QTime(date.hour, date.minute, date.second), Qt::LocalTime);
    // Adds a calendar day, not 86400 seconds, because a local day lasts 23 or 25 hours when the
    // clocks change.
    if (endOfDay && date.dateOnly)
        time = time.addDays(1);
    return time.toSecsSinceEpoch();
}

}   // namespace

int reportArchiveFailure(CliStreams streams, const ArchiveError& error, const QString& location)
{
    return reportCliFailure(streams, archiveErrorText(error, location).toStdString());
}

std::optional<int> checkArchiveName(const char* what, const std::optional<QString>& name, CliStreams streams)
{
    if (!name)
        return std::nullopt;
    if (const std::optional<QString> problem = archiveNameProblem(what, *name))
        return reportCliFailure(streams, problem->toStdString(), kCliUsage);
    return std::nullopt;
}

std::optional<int> checkArchiveTime(const CliArguments& arguments, CliStreams streams)
{
    // A missing --time passes, as the option is not required.
    if (!arguments.time || zepa::isArchiveTime(*arguments.time))
        return std::nullopt;
    return reportCliFailure(streams, "--time takes the seconds since 1970 of a moment in the years 1970 to 9999",
                            kCliUsage);
}

// An option that is not given leaves its bound as the caller set it.
std::optional<int> readDateRange(const CliArguments& arguments, std::optional<std::int64_t>& since,
                                 std::optional<std::int64_t>& before, CliStreams streams)
{
    if (const std::optional<QString> text = optionValue(arguments, QStringLiteral("--since"))) {
        const std::optional<zepa::ArchiveDate> date = zepa::parseArchiveDate(text->toStdString());
        if (!date)
            return reportCliFailure(streams, "--since takes a date such as 2026-12-14 or 2026-12-14T08:30", kCliUsage);
        since = secondsOf(*date, false);
    }
    if (const std::optional<QString> text = optionValue(arguments, QStringLiteral("--until"))) {
        const std::optional<zepa::ArchiveDate> date = zepa::parseArchiveDate(text->toStdString());
        if (!date)
            return reportCliFailure(streams, "--until takes a date such as 2026-12-14 or 2026-12-14T17:00", kCliUsage);
        // The bound is the first second outside the range. A bare 2026-12-14 gives midnight of the
        // 15th as it is, while 2026-12-14T17:00 gives 17:00:01, so a test at 17:00:00 still
        // counts.
        before = secondsOf(*date, true) + (date->dateOnly ? 0 : 1);
    }
    return std::nullopt;
}
