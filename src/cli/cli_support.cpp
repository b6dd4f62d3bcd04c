// Shared by every zepa-cli sub-command: its arguments, and how failures and
// wrong usage are reported.

#include "cli/cli_commands.h"
#include "files/file_messages.h"
#include "files/result_file.h"
#include "files/result_saving.h"
#include "results/result_list.h"

#include <algorithm>
#include <ostream>

namespace {

const char* const kUsage =
    "usage: zepa-cli show FILE\n"
    "       zepa-cli export FILE OUTPUT [--time SECONDS]\n"
    "       zepa-cli upload [--port PORT] OUTPUT [--time SECONDS]\n"
    "       zepa-cli print FILE --pdf OUTPUT.pdf [--time SECONDS]\n"
    "       zepa-cli --version\n";

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A message of several lines (a port's failure and its reason) loses the
// blanks that frame each line in a message box.
std::string trimmedLines(const std::string& text)
{
    std::string result;
    std::size_t start = 0;
    const std::string whole = trimmed(text);
    while (start <= whole.size()) {
        const std::size_t end = std::min(whole.find('\n', start), whole.size());
        if (!result.empty())
            result += '\n';
        result += trimmed(whole.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

}  // namespace

int reportCliFailure(CliStreams streams, const std::string& message)
{
    streams.err << trimmedLines(message) << '\n';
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
