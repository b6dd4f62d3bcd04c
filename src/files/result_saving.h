#pragma once
// Writing a Save's output to disk, shared by the main window and zepa-cli.

#include "files/save_target.h"
#include "results/result_list.h"
#include "results/result_record.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>

// Writes `bytes` to `path` through a temporary file beside it and puts it in
// place only when every byte is written. False on any failure; an existing
// file of that name is then left as it was.
bool replaceFileContents(const QString& path, const std::string& bytes);

// Writes what Save writes for `target` (the result file of `set`, or a report of
// `cells` with the time line of `saveTime`). False when the file was not written.
bool saveResults(const zepa::SaveTarget& target, const zepa::ResultSet& set, const zepa::ResultCells& cells,
                 std::int64_t saveTime);

// The file-system form of a path the user chose (and back), through UTF-16 so
// that no character is lost to a code page on the way.
std::filesystem::path toFileSystemPath(const QString& path);
QString fromFileSystemPath(const std::filesystem::path& path);
// A path as UTF-8 text, for stdout and messages.
std::string pathText(const std::filesystem::path& path);
