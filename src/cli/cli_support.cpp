// Shared by every zepa-cli sub-command: its arguments, and how failures and
// wrong usage are reported.

#include "cli/cli_commands.h"
#include "files/file_messages.h"
#include "files/file_system_path.h"
#include "files/result_file.h"
#include "results/result_list.h"

#include <algorithm>
#include <ostream>

namespace {

// Kept apart from kHelp so that wrong usage prints this summary alone, while --help prints both. A
// new command or option has to be added to both texts.
const char* const kUsage =
    "usage: zepa-cli show FILE\n"
    "       zepa-cli export FILE OUTPUT [--time SECONDS]\n"
    "       zepa-cli upload [--port PORT] OUTPUT [--time SECONDS] [--lot L] [--no-archive]\n"
    "       zepa-cli print FILE --pdf OUTPUT.pdf [--time SECONDS]\n"
    "       zepa-cli check FILE [--reference REF | --part NUMBER[@REV]]\n"
    "       zepa-cli draw FILE --test N [--reference REF] OUTPUT.png|OUTPUT.svg|OUTPUT.pdf\n"
    "       zepa-cli archive import FILE... [--lot L] [--operator O] [--station S] [--reference REF]\n"
    "       zepa-cli archive list [--lot L] [--lot-like TEXT] [--since DATE] [--until DATE] [--operator O]\n"
    "                             [--failed]\n"
    "       zepa-cli archive show ID\n"
    "       zepa-cli archive export ID OUTPUT [--time SECONDS]\n"
    "       zepa-cli archive report --lot L OUTPUT.pdf|OUTPUT.csv [--since DATE] [--until DATE]\n"
    "       zepa-cli archive serials ID FILE\n"
    "       zepa-cli archive check\n"
    "       zepa-cli part add NUMBER --revision R (--from-test FILE:N | --wire-list FILE.csv [--pins N]\n"
    "                             | --straight N | --straight-gd N) [--description D] [--customer C]\n"
    "       zepa-cli part list\n"
    "       zepa-cli part show NUMBER@REV\n"
    "       zepa-cli part verify NUMBER@REV --sample FILE:N\n"
    "       zepa-cli part approve NUMBER@REV [--by NAME]\n"
    "       zepa-cli --help\n"
    "       zepa-cli --version\n";

// Begins with an empty line because it is printed straight after kUsage.
const char* const kHelp =
    "\n"
    "Commands:\n"
    "  show     the result list of FILE, one TAB-separated line a row\n"
    "  export   the results of FILE as a result file (.tsi), a CSV report (.csv) or a\n"
    "           UTF-16 text report (.txt), by OUTPUT's name\n"
    "  upload   the results stored in the tester, written as export writes them; the\n"
    "           tester's port is found by its USB bridge unless --port names it\n"
    "  print    the paged report of FILE, five results per page, into a PDF\n"
    "  check    every test of FILE against a reference, one line per test on stdout:\n"
    "             NNN EMPTY                               no test stored\n"
    "             NNN ERROR                               damaged record\n"
    "             NNN PASS                                the same links as the reference\n"
    "             NNN FAIL pins PP, reference RR          the pin counts differ\n"
    "             NNN FAIL[ missing L ...][ extra L ...]  the links differ\n"
    "           a link L is written A05-B05, A12-BGD, AGD-BGD (GD: the ground line)\n"
    "  archive  the results archive: import result files into it (\"imported N\" or\n"
    "           \"already archived as N\" per file), list its uploads newest first\n"
    "           (TAB-separated, a header line first), show or export upload ID;\n"
    "           upload archives what it received under --lot unless --no-archive;\n"
    "           report writes lot L's report (counts, first-pass and final yield,\n"
    "           faults by kind, each failed test) as PDF or CSV; serials gives the\n"
    "           tests of upload ID the serial numbers of FILE, one a line; check\n"
    "           reads the whole archive file and prints \"ok\" when it is sound (exit\n"
    "           1 and what SQLite found when it is damaged); a command that meets\n"
    "           damage ends there and writes nothing more\n"
    "  part     parts (cable types) and their reference wiring: add a revision as a\n"
    "           draft, its links learned from a golden test, read from a drawing's\n"
    "           wire list (CSV, one link a line: A05,B05) or straight-through; list\n"
    "           them (TAB-separated, a header line first); show a revision's links,\n"
    "           one a line; verify a sample against them (\"missing L\" / \"extra L\"\n"
    "           lines, exit 1 when there are any); approve it. Only an approved\n"
    "           revision judges (check --part), and it is never changed: a change\n"
    "           is a new revision\n"
    "  draw     the wiring picture of test N of FILE, as PNG, SVG or PDF by OUTPUT's\n"
    "           name; with --reference, each link marked as matching (solid), missing\n"
    "           (dashed) or extra (thick, dash-dot); an empty or damaged test gives a\n"
    "           picture saying \"No wiring to draw\"\n"
    "\n"
    "Options:\n"
    "  --reference REF  straight (check's default: A01-B01 ... Ann-Bnn), straight-gd\n"
    "                   (and AGD-BGD), N (test N of FILE) or PATH:N (test N of the\n"
    "                   result file PATH)\n"
    "  --part NUMBER[@REV]  check judges by the part's approved links, as --reference\n"
    "                   does by a test's (without @REV, the revision approved last)\n"
    "  --time SECONDS   the time written into reports and file names, in seconds since\n"
    "                   1970 (shown in local time); without it the clock is read\n"
    "  --port PORT      the tester's serial device, such as /dev/ttyUSB0\n"
    "  --archive PATH   the archive file (also ZEPA_ARCHIVE); without it\n"
    "                   $XDG_DATA_HOME/zepak/archive.sqlite\n"
    "\n"
    "Exit status: 0 done; 1 failed, the message on stderr (check: a test is FAIL or\n"
    "ERROR); 2 wrong usage (check and draw: also a file they cannot read, or a\n"
    "reference test that is empty, damaged or out of range; nothing on stdout).\n"
    "\n"
    "Example: zepa-cli check lot.tsi --reference 1\n"
    "  checks a whole production lot against its first, known-good sample; its exit\n"
    "  status can stop a script.\n";

// Goes to stderr, which can still be read when stdout is closed or its disk is full.
const char* const kOutputFailedMessage = "Writing to standard output failed!";

// Strips blanks and line breaks from both ends and leaves those inside alone: " a  b\n" becomes "a
// b".
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of blanks only has no first character to keep; without this return, substr would get
    // npos as its start and throw.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A message of several lines (a port's failure and its reason) loses the
// blanks that frame each line in a message box.
std::string trimmedLines(const std::string& text)
{
    std::string result;
    std::size_t start = 0;
    // Trimming the whole text first removes empty lines at its ends. Empty lines between others
    // survive: "a\n\nb" stays as it is.
    const std::string whole = trimmed(text);
    // For "Port failed \n  busy", 19 characters, the first round ends at 12 and adds "Port
    // failed", the second runs from 13 to 19 and adds "busy", then start is 20 and the loop stops.
    // Empty text takes one round and gives an empty result.
    while (start <= whole.size()) {
        // After the last line break find gives npos, which min turns into the end of the text.
        const std::size_t end = std::min(whole.find('\n', start), whole.size());
        if (!result.empty())
            result += '\n';
        result += trimmed(whole.substr(start, end - start));
        // Steps over the line break; after the last line this passes the size, which ends the
        // loop.
        start = end + 1;
    }
    return result;
}

}   // namespace

// Returns the status it was given, so a command can report and leave in one return statement.
int reportCliFailure(CliStreams streams, const std::string& message, int status)
{
    streams.err << trimmedLines(message) << '\n';
    return status;
}

// Commands end with this after writing results. Output is buffered, so a full disk or a closed
// pipe may show only at the flush; returning the status without it would tell a script that all
// went well. A failed write replaces the status passed in, whatever it was.
int finishCliOutput(CliStreams streams, int status)
{
    streams.out.flush();
    if (streams.out)
        return status;
    return reportCliFailure(streams, kOutputFailedMessage);
}

// Wrong usage goes to stderr, so a script that reads stdout never takes the summary for results.
int reportCliUsage(CliStreams streams)
{
    streams.err << kUsage;
    return kCliUsage;
}

// Help that was asked for is a result, so it goes to stdout with status 0, unlike the same summary
// in reportCliUsage.
int reportCliHelp(CliStreams streams)
{
    streams.out << kUsage << kHelp;
    streams.out.flush();
    return 0;
}

// Sorts the arguments into paths and option values, which may come in any order. Anything that
// does not fit gives nothing, without a message: the caller answers with reportCliUsage.
std::optional<CliArguments> parseCliArguments(const QStringList& args, const QStringList& valueOptions,
                                              qsizetype pathCount)
{
    CliArguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A file whose name begins with a dash is taken for an option here; written as ./-name it
        // is a path.
        const bool isOption = arg.startsWith(QLatin1Char('-')) && arg.size() > 1;   // "-" stays a path
        if (!isOption) {
            parsed.paths.append(arg);
            continue;
        }
        // --time needs no entry in `valueOptions`, so it gets through for every command; those
        // without a use for it test parsed->time and refuse.
        const bool isTime = arg == QLatin1String("--time");
        // Each option takes a value, so one at the very end of the line is refused just like an
        // unknown one.
        if ((!isTime && !valueOptions.contains(arg)) || i + 1 >= args.size())
            return std::nullopt;
        // The next argument is the value whatever it looks like: "--time -5" gives -5, and "--pdf
        // --time" names a file "--time". The increment keeps the loop from reading it again as a
        // path or an option.
        const QString& value = args[++i];
        if (isTime) {
            bool ok = false;
            const qlonglong seconds = value.toLongLong(&ok, 10);
            // Refuses text that is no decimal number or does not fit 64 bits, and a second --time.
            // The optional, not the number, tells whether a time was given, so "--time 0" is a
            // real time.
            if (!ok || parsed.time)
                return std::nullopt;
            parsed.time = std::int64_t(seconds);
        } else if (!parsed.options.emplace(arg, value).second) {
            // emplace keeps the first value and reports the repeat, so an option given twice is
            // wrong usage instead of one value silently winning.
            return std::nullopt;
        }
    }
    // The count must match exactly, neither fewer nor more. Callers rely on it: they index `paths`
    // without looking at its size.
    if (parsed.paths.size() != pathCount)
        return std::nullopt;
    return parsed;
}

// Gives a copy, so the value does not depend on how long `arguments` lives. An option given with
// an empty value still returns a value, unlike one left out.
std::optional<QString> optionValue(const CliArguments& arguments, const QString& option)
{
    const auto found = arguments.options.find(option);
    if (found == arguments.options.end())
        return std::nullopt;
    return found->second;
}

// The result is the error message, so nothing returned means success and `set` is filled. The
// message is not printed here, because callers put their own label or exit status to it.
std::optional<std::string> readResultFileForCli(const QString& path, zepa::ResultSet& set)
{
    zepa::FileReadFailure failure = zepa::FileReadFailure::None;
    switch (zepa::readResultFile(toFileSystemPath(path), set, &failure)) {
    case zepa::ReadOutcome::Opened:
        return std::nullopt;
    case zepa::ReadOutcome::OpenFailed:
        // Only a failed open has a reason to add; `failure` is not used for the other outcomes.
        return zepa::messageWithReason(zepa::kOpenFileFailedMessage,
                                       zepa::fileReadFailureReason(failure, path.toStdString()));
    case zepa::ReadOutcome::FormatError:
        break;
    }
    // Reached when the file could be read but is not a valid result file.
    return zepa::kFileFormatErrorMessage;
}

// The result is an exit status to return at once, its message already printed; nothing returned
// means go on. `list` is filled only after the file was read, so a failure leaves it as the caller
// passed it.
std::optional<int> openResultFileIntoList(const QString& path, zepa::ResultSet& set, zepa::ResultTable& list,
                                          CliStreams streams)
{
    if (const std::optional<std::string> error = readResultFileForCli(path, set))
        return reportCliFailure(streams, *error);
    zepa::fillResultList(list, set);
    return std::nullopt;
}

void printResultList(const zepa::ResultTable& list, CliStreams streams)
{
    // TABs stand between the cells, not after the last one, and an empty cell keeps its place, so
    // each row splits into kResultColumns fields. An empty list prints nothing.
    for (int row = 0; row < list.rowCount(); ++row) {
        for (int column = 0; column < zepa::kResultColumns; ++column) {
            if (column > 0)
                streams.out << '\t';
            streams.out << list.cellText(row, column);
        }
        streams.out << '\n';
    }
    // Says nothing about a failed write: the stream keeps its error state, and the caller's
    // finishCliOutput still finds it.
    streams.out.flush();
}
