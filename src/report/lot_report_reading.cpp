#include "report/lot_report_reading.h"

#include <cstring>

zepa::LotReport lotReportOf(const QString& lot, std::vector<StoredTest> stored, std::int64_t madeAt)
{
    std::vector<zepa::LotReportTest> tests;
    tests.reserve(stored.size());
    for (StoredTest& test : stored) {
        zepa::LotReportTest entry;
        entry.uploadId = test.uploadId;
        entry.slot = test.slot;
        entry.serial = test.serial.toStdString();
        entry.takenAt = test.takenAt;
        entry.operatorName = test.operatorName.toStdString();
        entry.station = test.station.toStdString();
        entry.reference = std::move(test.reference);
        std::memcpy(&entry.record, test.record.data(), zepa::kRecordSize);
        entry.verdict = test.verdict;
        entry.findingKinds = std::move(test.findingKinds);
        tests.push_back(std::move(entry));
    }
    return zepa::makeLotReport(lot.toStdString(), std::move(tests), lotReportProgramVersion(), madeAt);
}

LotReportReading readLotReport(ResultsArchive& archive, const LotReportRequest& request, std::int64_t madeAt)
{
    LotReportReading reading;
    TestSelection selection;
    selection.lot = request.lot;
    selection.since = request.since;
    selection.before = request.before;
    ArchiveAnswer<std::vector<StoredTest>> stored = archive.tests(selection);
    if (!(reading.error = stored.error))
        reading.report = lotReportOf(request.lot, std::move(stored.value), madeAt);
    return reading;
}

const char* lotReportProgramVersion()
{
    return ZEPA_VERSION;
}
