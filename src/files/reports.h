#pragma once
// The CSV and text reports: test number, pin column and wiring text of every
// stored test, read from the result list's cells, between a fixed header and footer.

#include "results/result_list.h"

#include <cstdint>
#include <string>

namespace zepa {

// One byte per character, no byte-order mark, every line ended by CR LF.
std::string writeCsvReport(const ResultCells& cells, int count, std::int64_t saveTime);

// UTF-16 little-endian after the byte-order mark FF FE, every line ended by CR LF.
std::string writeTextReport(const ResultCells& cells, int count, std::int64_t saveTime);

}   // namespace zepa
