/*
 * Reads the selected tests from the archive and makes them into a lot report stamped with the
 * program's version.
 */
#include "report/lot_report_reading.h"

zepa::LotReport lotReportOf(std::string lot, std::vector<StoredTest> tests, std::int64_t madeAt)
{
    return zepa::makeLotReport(std::move(lot), std::move(tests), lotReportProgramVersion(), madeAt);
}

LotReportReading readLotReport(ResultsArchive& archive, const TestSelection& selection, std::int64_t madeAt)
{
    LotReportReading reading;
    ArchiveAnswer<std::vector<StoredTest>> stored = archive.tests(selection);
    // Assigns and tests at once: on an error the report stays default-made.
    if (!(reading.error = stored.error))
        reading.report = lotReportOf(selection.lot.value_or(std::string()), std::move(stored.value), madeAt);
    return reading;
}

const char* lotReportProgramVersion()
{
    return ZEPA_VERSION;
}
