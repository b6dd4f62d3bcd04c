#pragma once
// zepa's command line: an optional result file to open at start, the serial
// device to upload from instead of discovery, and --version.

#include <optional>
#include <string>
#include <vector>

namespace zepa {

struct ZepaArguments {
    bool version = false;                 // print the version line and end
    std::string file;                     // empty: no file to open
    std::string port;                     // empty: Upload finds the tester
    std::optional<std::string> lot;       // --lot L: the lot uploads are archived under from now on
    std::optional<std::string> archive;   // --archive A: a file or a server connection, before ZEPA_ARCHIVE
};

// `args` without the program's own name (and without Qt's options). Gives
// nullopt for wrong usage: an unknown option, --port, --lot or --archive without a value or twice,
// more than one file, --help (asked for before this). "--version" anywhere wins; after "--" every argument is
// a file, so a file may begin with a dash.
std::optional<ZepaArguments> parseZepaArguments(const std::vector<std::string>& args);

// Why arguments that parsed cannot be used, or nullopt: a --lot the archive does
// not keep (its one rule for names, archive/archive_arguments.h), told before
// any window opens rather than at every upload.
std::optional<std::string> zepaArgumentsProblem(const ZepaArguments& arguments);

// Whether "--version" is asked for (before "--"): looked at before the
// application object exists, so that no display is needed.
bool asksForVersion(const std::vector<std::string>& args);

// Whether "--help" is asked for (before "--"), in the same way.
bool asksForHelp(const std::vector<std::string>& args);

// Whether `args` (before "--") hold a word with a single dash, such as Qt's own
// "-platform offscreen", which only the application object takes away. Without
// one, wrong usage is known before there is an application (and a display).
bool mayHoldToolkitOptions(const std::vector<std::string>& args);

inline constexpr const char* kZepaUsage =
    "usage: zepa [FILE] [--port DEVICE] [--lot LOT] [--archive PATH|CONNECTION]\n"
    "       zepa --version\n"
    "       zepa --help\n";

}   // namespace zepa
