#pragma once
// Where the archive and its local queue live: `--archive PATH`, else the
// ZEPA_ARCHIVE variable, else the window's saved setting, else the user's data
// folder ($XDG_DATA_HOME/zepak/archive.sqlite, ~/.local/share/zepak/... without it).

#include <optional>
#include <string>

namespace zepa {

struct ArchiveEnvironment {
    std::optional<std::string> archiveVariable;   // ZEPA_ARCHIVE
    std::optional<std::string> dataHome;          // XDG_DATA_HOME
    std::optional<std::string> home;              // HOME (or the user's profile folder)
};

// The program's data folder ("<data home>/zepak"); empty when no home is known
// (HOME unset, empty or relative, and no absolute XDG_DATA_HOME).
std::string dataFolder(const ArchiveEnvironment& environment);

struct ArchiveLocationChoice {
    std::string location;     // empty: none could be named
    bool isDefault = false;   // the data folder's file, whose folder is made when missing
};

// The one rule for which archive a program uses, the first that names one of:
// the `--archive` option, ZEPA_ARCHIVE, the window's saved `setting` (zepa-cli
// has none), the data folder's file. An empty option or variable names none;
// an empty option still passes the setting by, as `--archive ""` asks for the
// archive that needs no setting. Each may name a file or a server connection.
ArchiveLocationChoice chooseArchiveLocation(const std::optional<std::string>& option,
                                            const std::optional<std::string>& setting,
                                            const ArchiveEnvironment& environment);

// A PostgreSQL server rather than a file: a `postgresql://` or `postgres://`
// URI (the scheme in any case), or what starts as libpq's keyword=value form
// (`service=zepa`, `host=db dbname=qa`; `Host=db` too, which libpq then refuses,
// for its keywords are lower case). A file whose name starts like that is named
// with a folder (`./service=x`).
bool isServerConnection(const std::string& location);

// The folder of uploads waiting for an archive that could not take them.
std::string queueFolder(const ArchiveEnvironment& environment);

}   // namespace zepa
