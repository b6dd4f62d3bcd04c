#pragma once
// Writing a Save's output to disk, shared by the main window and zepa-cli.

#include "files/save_target.h"
#include "files/write_failure.h"
#include "results/result_list.h"
#include "results/result_record.h"

#include <QString>

#include <cstdint>
#include <string>

#include <optional>

// How a Save went: true when the file was written, else why not.
struct SaveOutcome {
    std::optional<zepa::FileWriteFailure> failure;
    explicit operator bool() const { return !failure; }
};

// Writes what Save writes for `target` (the result file of `set`, or a report of
// `cells` with the time line of `saveTime`) in place of any file of that name,
// which is left as it was when the new one cannot be written (file_replacement.h).
SaveOutcome saveResults(const zepa::SaveTarget& target, const zepa::ResultSet& set, const zepa::ResultCells& cells,
                        std::int64_t saveTime);

// The message of a failed Save of `target`, naming the file and the reason.
std::string saveFailedMessage(const zepa::SaveTarget& target, const zepa::FileWriteFailure& failure);
