// Shared by every zepa-cli sub-command: how failures and wrong usage are reported.

#include "app/cli_commands.h"

#include <ostream>

namespace {

const char* const kUsage =
    "usage: zepa-cli show FILE\n"
    "       zepa-cli export FILE OUTPUT [--time SECONDS]\n"
    "       zepa-cli upload [--port PORT] OUTPUT [--time SECONDS]\n"
    "       zepa-cli print FILE --pdf OUTPUT.pdf [--time SECONDS]\n";

// Strips blanks, tabs and line breaks from both ends and leaves those inside the text.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Empty or all blank: there is no last character to look for either.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // For "\r\nNo file\r\n", first is 2 and last is 8, so 7 characters are kept.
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

