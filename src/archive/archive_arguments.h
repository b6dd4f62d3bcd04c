#pragma once
// The options every archive-using command shares, taken out of its arguments
// before the command reads its own: `--archive PATH` anywhere, and the flag
// `--no-archive`. Also the dates of `archive list` and the names a user types.

#include <cstdint>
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

// Whether an upload may be taken in at `seconds` since 1970 (`--time`): a
// moment of the years 1970 to 9999 in local time, as the dates above, which
// every list and report can show.
bool isArchiveTime(std::int64_t seconds);

// The archive's one rule for the names it keeps (lot, operator, station and a
// test's serial), which the archive's store applies to whatever it is given
// and the command line and the window's forms apply before: why `name` (UTF-8
// bytes) cannot be stored, or nullopt. It holds a control character (a line
// break, a tab, NUL, ...), or is not valid UTF-8 (bytes given on a command line
// or in a file in another encoding), and is never altered into something it was
// not. `what` names it: "lot".
std::optional<std::string> nameProblem(std::string_view what, std::string_view name);
// The message for a name that is not valid UTF-8 (for text that holds it
// otherwise, such as UTF-16 with unpaired surrogates).
std::string notUtf8NameProblem(std::string_view what);

// A text field of a TAB-separated line: backslash, TAB, CR and LF written as \\ \t \r \n.
std::string tabFieldText(std::string_view text);

}   // namespace zepa
