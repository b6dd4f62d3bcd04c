#pragma once
// Which file Save writes, and in which format, follows from the chosen name alone.

#include "results/result_list.h"
#include "results/result_record.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zepa {

enum class SaveFormat { ResultFile, CsvReport, TextReport };

struct SaveTarget {
    std::filesystem::path path;
    SaveFormat format;
};

// The last four characters decide, case-sensitively: ".csv" a CSV report, ".txt" a
// text report, ".tsi" a result file; any other name gets ".tsi" appended.
SaveTarget chooseSaveTarget(const std::filesystem::path& chosenPath);

// The bytes Save writes for `format`: the result file from `set`, a report from
// the list's cells (rows 0..count-1 of the set's count) with its time line from `saveTime`.
std::string saveFileContents(SaveFormat format, const ResultSet& set, const ResultCells& cells, std::int64_t saveTime);

}   // namespace zepa
