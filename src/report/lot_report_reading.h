#pragma once
// A lot's report read from the archive: its tests with their uploads, oldest
// first, made into the report. Runs on the thread that owns the archive.

#include "archive_store/results_archive.h"
#include "report/lot_report.h"

struct LotReportReading {
    ArchiveError error;
    zepa::LotReport report;
};

// The report of lot `lot` made of `tests` (oldest first), as the archive gave them.
zepa::LotReport lotReportOf(std::string lot, std::vector<StoredTest> tests, std::int64_t madeAt);

// The report of the tests `selection` picks, under its lot's name.
LotReportReading readLotReport(ResultsArchive& archive, const TestSelection& selection, std::int64_t madeAt);

// The program's version the report names.
const char* lotReportProgramVersion();
