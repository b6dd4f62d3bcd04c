#pragma once
// Archiving what `zepa-cli upload` received (cli_upload_archive.cpp).

#include "cli/cli_archive_support.h"
#include "results/result_record.h"

#include <QString>

#include <cstdint>

struct CliStreams;

struct CliUploadArchiving {
    ArchiveChoice choice;
    QString lot;
    QString source;   // the port
    std::int64_t takenAt = 0;
};

// 0 when archived (or already), else the failure's exit status, its message printed.
int archiveCliUpload(const zepa::ResultSet& set, const CliUploadArchiving& archiving, CliStreams streams);
