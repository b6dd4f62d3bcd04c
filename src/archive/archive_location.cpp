#include "archive/archive_location.h"

namespace zepa {
namespace {

bool given(const std::optional<std::string>& value)
{
    return value && !value->empty();
}

// "/home/olga", or on Windows "C:\\Users\\olga" and "C:/Users/olga".
bool absolute(const std::optional<std::string>& value)
{
    if (!given(value))
        return false;
    const std::string& path = *value;
    if (path.front() == '/')
        return true;
#ifdef _WIN32
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return path.size() >= 3 && letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
#else
    return false;
#endif
}

}   // namespace

std::string dataFolder(const ArchiveEnvironment& environment)
{
    // The base directory rules: a relative XDG_DATA_HOME is ignored. An empty
    // or relative HOME is no home at all: "" + "/.local" would be the root's.
    if (absolute(environment.dataHome))
        return *environment.dataHome + "/zepak";
    if (absolute(environment.home))
        return *environment.home + "/.local/share/zepak";
    return {};
}

std::string archiveLocation(const std::optional<std::string>& option, const ArchiveEnvironment& environment)
{
    if (given(option))
        return *option;
    if (given(environment.archiveVariable))
        return *environment.archiveVariable;
    const std::string folder = dataFolder(environment);
    return folder.empty() ? folder : folder + "/archive.sqlite";
}

bool isServerConnection(const std::string& location)
{
    if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0)
        return true;
    // A keyword: lower-case letters and underscores, then (after blanks) '='.
    std::size_t at = location.find_first_not_of(' ');
    const std::size_t start = at;
    while (at < location.size() && ((location[at] >= 'a' && location[at] <= 'z') || location[at] == '_'))
        ++at;
    if (at == start || at == std::string::npos)
        return false;
    at = location.find_first_not_of(' ', at);
    return at != std::string::npos && location[at] == '=';
}

std::string queueFolder(const ArchiveEnvironment& environment)
{
    const std::string folder = dataFolder(environment);
    return folder.empty() ? folder : folder + "/archive-queue";
}

}   // namespace zepa
