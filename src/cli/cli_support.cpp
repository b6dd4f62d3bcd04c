// Shared by every zepa-cli sub-command: its arguments, and how failures and
// wrong usage are reported.

#include "cli/cli_commands.h"
#include "files/file_messages.h"
#include "files/result_file.h"
#include "files/result_saving.h"
#include "results/result_list.h"

#include <ostream>

namespace {

const char* const kUsage =
    "usage: zepa-cli show FILE\n"
    "       zepa-cli export FILE OUTPUT [--time SECONDS]\n"
    "       zepa-cli upload [--port PORT] OUTPUT [--time SECONDS]\n"
    "       zepa-cli print FILE --pdf OUTPUT.pdf [--time SECONDS]\n";

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

int reportCliFailure(CliStreams streams, const std::string& message)
{
    streams.err << trimmed(message) << '\n';
    return kCliFailed;
}

int reportCliUsage(CliStreams streams)
{
    streams.err << kUsage;
    return kCliUsage;
}


std::optional<CliArguments> parseCliArguments(const QStringList& args, const QStringList& valueOptions,
                                              qsizetype pathCount)
{
    CliArguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool isOption = arg.startsWith(QLatin1Char('-')) && arg.size() > 1;   // "-" stays a path
        if (!isOption) {
            parsed.paths.append(arg);
            continue;
        }
        const bool isTime = arg == QLatin1String("--time");
        if ((!isTime && !valueOptions.contains(arg)) || i + 1 >= args.size())
            return std::nullopt;
        const QString& value = args[++i];
        if (isTime) {
            bool ok = false;
            const qlonglong seconds = value.toLongLong(&ok, 10);
            if (!ok || parsed.time)
                return std::nullopt;
            parsed.time = std::int64_t(seconds);
        } else if (!parsed.options.emplace(arg, value).second) {
            return std::nullopt;
        }
    }
    if (parsed.paths.size() != pathCount)
        return std::nullopt;
    return parsed;
}

std::optional<int> openResultFileIntoList(const QString& path, zepa::ResultSet& set, zepa::ResultTable& list,
                                          CliStreams streams)
{
    switch (zepa::readResultFile(toFileSystemPath(path), set)) {
    case zepa::ReadOutcome::Opened:
        zepa::fillResultList(list, set);
        return std::nullopt;
    case zepa::ReadOutcome::OpenFailed:
        return reportCliFailure(streams, zepa::kOpenFileFailedMessage);
    case zepa::ReadOutcome::FormatError:
        break;
    }
    return reportCliFailure(streams, zepa::kFileFormatErrorMessage);
}
