#pragma once
// The ".tsi" result file: the 12 characters "QuorinZEPA-k", a 32-bit little-endian
// body length, then the body: the set's count byte and the records in use.

#include "files/regular_file.h"
#include "results/result_record.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace zepa {

inline constexpr char kResultFileMagic[] = "QuorinZEPA-k";
inline constexpr std::size_t kResultFileMagicSize = sizeof kResultFileMagic - 1;   // no terminator
inline constexpr std::size_t kResultFileHeaderSize = kResultFileMagicSize + 4;
inline constexpr std::size_t kResultFileMaxSize = kResultFileHeaderSize + kResultSetSize;

enum class ReadOutcome { Opened, OpenFailed, FormatError };

// Reads a result file's bytes into `set`. On FormatError `set` is unchanged.
// Accepted: the magic, a body length of 1..24901, a count of at most 100, and a
// body that holds at least the count byte and all `count` records. Body bytes
// beyond those records (up to the length) fill the slots after them; bytes after
// the body are ignored; slots the body does not reach keep what `set` held.
ReadOutcome parseResultFile(std::span<const std::uint8_t> bytes, ResultSet& set);

// Opens the file at `path` and parses it; OpenFailed when it cannot be read or
// is not a regular file (why in `failure`, when given).
ReadOutcome readResultFile(const std::filesystem::path& path, ResultSet& set, FileReadFailure* failure = nullptr);

// The bytes of a result file holding `set`: magic, length 249 x count + 1, and
// the count byte followed by slots 0..count-1.
std::string writeResultFile(const ResultSet& set);

}   // namespace zepa
