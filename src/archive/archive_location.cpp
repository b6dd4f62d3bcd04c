#include "archive/archive_location.h"

namespace zepa {
namespace {

bool given(const std::optional<std::string>& value)
{
    return value && !value->empty();
}

}  // namespace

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

std::string queueFolder(const ArchiveEnvironment& environment)
{
    const std::string folder = dataFolder(environment);
    return folder.empty() ? folder : folder + "/archive-queue";
}

}  // namespace zepa
