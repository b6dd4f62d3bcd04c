/*
 * Turns the command line into a ZepaArguments, or nullopt for wrong usage. The yes-or-no questions
 * scan the raw words up to "--", so they need no parsing first. parseZepaArguments settles
 * --version, then walks the words once, where an option takes the next word as its value.
 * zepaArgumentsProblem judges the parsed result, and there only the lot.
 */
#include "app/zepa_arguments.h"

#include "archive/archive_arguments.h"

namespace zepa {

namespace {

const std::string kVersionOption = "--version";
const std::string kHelpOption = "--help";
const std::string kPortOption = "--port";
const std::string kLotOption = "--lot";
const std::string kArchiveOption = "--archive";
const std::string kEndOfOptions = "--";

bool isOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';   // "-" alone is a file name
}

// Looks at each word by itself, so an option's value counts too: "--lot --version" asks for the
// version.
bool asksFor(const std::vector<std::string>& args, const std::string& option)
{
    for (const std::string& arg : args) {
        if (arg == kEndOfOptions)
            return false;
        if (arg == option)
            return true;
    }
    return false;
}

}   // namespace

bool asksForVersion(const std::vector<std::string>& args)
{
    return asksFor(args, kVersionOption);
}

bool asksForHelp(const std::vector<std::string>& args)
{
    return asksFor(args, kHelpOption);
}

bool mayHoldToolkitOptions(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == kEndOfOptions)
            return false;
        // The second character decides: "-platform" counts, "--port" does not.
        if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-')
            return true;
    }
    return false;
}

std::optional<std::string> zepaArgumentsProblem(const ZepaArguments& arguments)
{
    return arguments.lot ? nameProblem("lot", *arguments.lot) : std::nullopt;
}

std::optional<ZepaArguments> parseZepaArguments(const std::vector<std::string>& args)
{
    ZepaArguments parsed;
    parsed.version = asksForVersion(args);
    // Returns before the checks below, so "--bad --version" is not wrong usage.
    if (parsed.version)
        return parsed;
    bool optionsEnded = false;
    bool portGiven = false;
    bool fileGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg == kLotOption) {
            if (parsed.lot || i + 1 >= args.size())   // an empty lot is a lot: none
                return std::nullopt;
            // Moving i past the value keeps the loop from taking it for a file or an option:
            // "--lot -x" gives the lot "-x".
            parsed.lot = args[++i];
            continue;
        }
        if (!optionsEnded && arg == kArchiveOption) {
            if (parsed.archive || i + 1 >= args.size())   // empty: the data folder's archive, as zepa-cli takes it
                return std::nullopt;
            parsed.archive = args[++i];
            continue;
        }
        if (!optionsEnded && isOption(arg)) {
            // Only --port is left here, so another word with a dash, --help included, is wrong
            // usage. Its value may not be empty, because an empty port means that none was named.
            if (arg != kPortOption || portGiven || i + 1 >= args.size() || args[i + 1].empty())
                return std::nullopt;
            parsed.port = args[++i];
            portGiven = true;
            continue;
        }
        // An empty name is refused because an empty file field means there is no file to open.
        if (fileGiven || arg.empty())
            return std::nullopt;
        parsed.file = arg;
        fileGiven = true;
    }
    return parsed;
}

}   // namespace zepa
