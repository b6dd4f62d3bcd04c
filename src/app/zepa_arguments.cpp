#include "app/zepa_arguments.h"

namespace zepa {

namespace {

const std::string kVersionOption = "--version";
const std::string kPortOption = "--port";
const std::string kLotOption = "--lot";
const std::string kEndOfOptions = "--";

bool isOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';   // "-" alone is a file name
}

}  // namespace

bool asksForVersion(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == kEndOfOptions)
            return false;
        if (arg == kVersionOption)
            return true;
    }
    return false;
}

std::optional<ZepaArguments> parseZepaArguments(const std::vector<std::string>& args)
{
    ZepaArguments parsed;
    parsed.version = asksForVersion(args);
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
            parsed.lot = args[++i];
            continue;
        }
        if (!optionsEnded && isOption(arg)) {
            if (arg != kPortOption || portGiven || i + 1 >= args.size() || args[i + 1].empty())
                return std::nullopt;
            parsed.port = args[++i];
            portGiven = true;
            continue;
        }
        if (fileGiven || arg.empty())
            return std::nullopt;
        parsed.file = arg;
        fileGiven = true;
    }
    return parsed;
}

}  // namespace zepa
