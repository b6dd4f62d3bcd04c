#include "files/save_target.h"

#include "files/reports.h"
#include "files/result_file.h"

#include <algorithm>
#include <string_view>

namespace zepa {

SaveTarget chooseSaveTarget(const std::filesystem::path& chosenPath)
{
    // The system's own text of the path: UTF-16 units on Windows, bytes (UTF-8) on
    // POSIX. Only ASCII is compared, so its last four units decide as four characters would.
    const std::filesystem::path::string_type& text = chosenPath.native();
    const auto endsWith = [&](std::string_view suffix) {
        return text.size() >= suffix.size()
               && std::equal(suffix.begin(), suffix.end(), text.end() - std::ptrdiff_t(suffix.size()),
                             [](char ascii, auto unit) { return std::filesystem::path::value_type(ascii) == unit; });
    };
    if (endsWith(".txt"))
        return {chosenPath, SaveFormat::TextReport};
    if (endsWith(".csv"))
        return {chosenPath, SaveFormat::CsvReport};
    if (endsWith(".tsi"))
        return {chosenPath, SaveFormat::ResultFile};
    std::filesystem::path withExtension = chosenPath;
    withExtension += ".tsi";
    return {withExtension, SaveFormat::ResultFile};
}

std::string saveFileContents(SaveFormat format, const ResultSet& set, const ResultCells& cells, std::int64_t saveTime)
{
    switch (format) {
    case SaveFormat::CsvReport:
        return writeCsvReport(cells, set.count, saveTime);
    case SaveFormat::TextReport:
        return writeTextReport(cells, set.count, saveTime);
    case SaveFormat::ResultFile:
        break;
    }
    return writeResultFile(set);
}

}   // namespace zepa
