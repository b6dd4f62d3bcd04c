/*
 * Turns a list of display names and patterns separated by bars into the filter string a Qt dialog
 * takes, consuming the list from the front one pair at a time.
 */
#include "files/file_filters.h"

#include <algorithm>

namespace zepa {
namespace {

std::string qtPatterns(std::string_view patterns)
{
    if (patterns == "*.*")
        return "*";
    std::string converted(patterns);
    std::replace(converted.begin(), converted.end(), ';', ' ');
    return converted;
}

}   // namespace

std::string toQtFilterString(std::string_view filterList)
{
    std::string result;
    while (!filterList.empty()) {
        const std::size_t nameEnd = filterList.find('|');
        const std::string_view name = filterList.substr(0, nameEnd);
        // After the last pair a single bar is left of the "||", so the name comes out empty.
        if (name.empty() || nameEnd == std::string_view::npos)
            break;   // "||" ends the list
        filterList.remove_prefix(nameEnd + 1);
        const std::size_t patternEnd = filterList.find('|');
        const std::string_view patterns = filterList.substr(0, patternEnd);
        filterList.remove_prefix(patternEnd == std::string_view::npos ? filterList.size() : patternEnd + 1);

        const std::string converted = qtPatterns(patterns);
        if (!result.empty())
            result += ";;";
        result += name;
        const std::string shown = "(" + std::string(patterns) + ")";
        // In "All Files(*.*)" the name ends in its pattern, but that pattern was converted, so the
        // entry becomes "All Files(*.*) (*)".
        if (converted != patterns || !name.ends_with(shown))
            result += " (" + converted + ")";
    }
    return result;
}

}   // namespace zepa
