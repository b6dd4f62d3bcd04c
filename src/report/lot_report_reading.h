#pragma once
// A lot's report read from the archive: its tests with their uploads, oldest
// first, made into the report. Runs on the thread that owns the archive.

#include "archive/results_archive.h"
#include "report/lot_report.h"

#include <optional>

struct LotReportRequest {
    QString lot;
    std::optional<std::int64_t> since;    // taken at or after, seconds since 1970
    std::optional<std::int64_t> before;   // taken before
};

struct LotReportReading {
    ArchiveError error;
    zepa::LotReport report;
};

// The report of `tests` (oldest first), as the archive's thread read them.
zepa::LotReport lotReportOf(const QString& lot, std::vector<StoredTest> tests, std::int64_t madeAt);

LotReportReading readLotReport(ResultsArchive& archive, const LotReportRequest& request, std::int64_t madeAt);

// The program's version the report names.
const char* lotReportProgramVersion();
