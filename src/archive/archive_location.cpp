#include "archive/archive_location.h"

namespace zepa {
namespace {

bool given(const std::optional<std::string>& value)
{
    return value && !value->empty();
}

}   // namespace

std::string dataFolder(const ArchiveEnvironment& environment)
{
    // The base directory rules: a relative XDG_DATA_HOME is ignored.
    if (given(environment.dataHome) && environment.dataHome->front() == '/')
        return *environment.dataHome + "/zepak";
    if (given(environment.home))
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
