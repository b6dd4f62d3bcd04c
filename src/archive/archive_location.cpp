#include "archive/archive_location.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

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

ArchiveLocationChoice chooseArchiveLocation(const std::optional<std::string>& option,
                                            const std::optional<std::string>& setting,
                                            const ArchiveEnvironment& environment)
{
    if (given(option))
        return {*option, false};
    if (given(environment.archiveVariable))
        return {*environment.archiveVariable, false};
    if (!option && given(setting))
        return {*setting, false};
    const std::string folder = dataFolder(environment);
    return {folder.empty() ? folder : folder + "/archive.sqlite", true};
}

bool isServerConnection(const std::string& location)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const auto letter = [&](char c) { return (lower(c) >= 'a' && lower(c) <= 'z') || c == '_'; };
    std::size_t at = 0;
    while (at < location.size() && blank(location[at]))
        ++at;
    // A URI's scheme is known in any case.
    for (const std::string_view scheme : {std::string_view("postgresql://"), std::string_view("postgres://")}) {
        if (location.size() - at >= scheme.size()
            && std::equal(scheme.begin(), scheme.end(), location.begin() + std::ptrdiff_t(at),
                          [&](char a, char b) { return a == lower(b); }))
            return true;
    }
    // A keyword, then '=': libpq knows only lower-case ones, but `Host=db` is
    // meant as one all the same, and is refused as a connection, not made a file.
    const std::size_t start = at;
    while (at < location.size() && (letter(location[at]) || (at > start && location[at] >= '0' && location[at] <= '9')))
        ++at;
    if (at == start)
        return false;
    while (at < location.size() && blank(location[at]))
        ++at;
    return at < location.size() && location[at] == '=';
}

std::string queueFolder(const ArchiveEnvironment& environment)
{
    const std::string folder = dataFolder(environment);
    return folder.empty() ? folder : folder + "/archive-queue";
}

}   // namespace zepa
