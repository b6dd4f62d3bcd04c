#pragma once
// The options every archive-using command shares, taken out of its arguments
// before the command reads its own: `--archive PATH` anywhere, and the flag
// `--no-archive`. Also the dates of `archive list` and the names a user types.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zepa {

struct SharedArchiveOptions {
    bool ok = true;                       // false: `--archive` without a value, or given twice
    std::optional<std::string> archive;   // --archive PATH
    bool noArchive = false;               // --no-archive
};

// Removes the shared options from `args`; the flag only where `flagAllowed`.
SharedArchiveOptions takeSharedArchiveOptions(std::vector<std::string>& args, bool flagAllowed);

// A date of `--since` or `--until`: YYYY-MM-DD (or YYYYMMDD), or
// YYYY-MM-DDTHH:MM[:SS], local time.
struct ArchiveDate {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool dateOnly = true;   // --until of a day means to its end
};
std::optional<ArchiveDate> parseArchiveDate(std::string_view text);

// Why a lot, operator or station name cannot be stored (it holds a control
// character: a line break, a tab, NUL, ...), or nullopt. `what` names it: "lot".
std::optional<std::string> nameProblem(std::string_view what, std::string_view name);

// A text field of a TAB-separated line: backslash, TAB, CR and LF written as \\ \t \r \n.
std::string tabFieldText(std::string_view text);

}   // namespace zepa
