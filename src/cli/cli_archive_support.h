#pragma once
// What the archive commands of zepa-cli share.

#include "archive/archive_environment.h"

#include <QStringList>

#include <optional>

struct CliArchiveOptions {
    ArchiveChoice choice;
    bool noArchive = false;
};

// Takes `--archive PATH` (and `--no-archive` where `flagAllowed`) out of `args`
// and names the archive; nullopt for wrong usage.
std::optional<CliArchiveOptions> takeCliArchiveOptions(QStringList& args, bool flagAllowed);
