#include "files/save_target.h"

#include "files/reports.h"
#include "files/result_file.h"

namespace zepa {

SaveTarget chooseSaveTarget(const std::string& chosenPath)
{
    // Only ASCII is compared, so the last four bytes of UTF-8 decide as four characters would.
    const auto endsWith = [&](const char* suffix) { return chosenPath.ends_with(suffix); };
    if (endsWith(".txt"))
        return {chosenPath, SaveFormat::TextReport};
    if (endsWith(".csv"))
        return {chosenPath, SaveFormat::CsvReport};
    if (endsWith(".tsi"))
        return {chosenPath, SaveFormat::ResultFile};
    return {chosenPath + ".tsi", SaveFormat::ResultFile};
}

std::string saveFileContents(SaveFormat format, const ResultSet& set, const ResultCells& cells,
                             std::int64_t saveTime)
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

}  // namespace zepa
