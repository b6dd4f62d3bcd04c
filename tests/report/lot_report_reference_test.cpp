// The lot report, read from a real archive, checks each failed test again
// against the reference its upload was archived with and names it as the
// window named it then: a test of the same results, a test of results shown
// before, a built-in wiring; a name alone leaves the stored kinds.

#include "../archive/archive_fixture.h"
#include "archive_store/archive_queue.h"
#include "lot_fixture.h"
#include "report/lot_report_reading.h"
#include "report/lot_report_text.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace zepa;
using namespace zepa::test;

// The window's choice once it has shown `earlier`'s test 1 and then `shown`.
ReferenceChoice firstTestOf(const ResultSet& earlier, const ResultSet& shown)
{
    return ReferenceChoice::ofTest(1, earlier.records[0])->afterResultsReplaced(shown);
}

TEST(LotReportReference, EachFailedTestIsCheckedAgainstItsUploadsReferenceUnderTheWindowsName)
{
    // The upload holds an open cable as test 1; the known-good cable came from other results.
    ResultSet upload{};
    upload.count = 2;
    upload.records[0] = lotOpen();
    upload.records[1] = lotGood();
    ResultSet earlier{};
    earlier.count = 1;
    earlier.records[0] = lotGood();
    const struct {
        const char* name;
        ArchivedReference reference;
        std::string verdict;   // of the failed test 1
    } cases[] = {
        {"a test of the earlier results", archivedReferenceOf(firstTestOf(earlier, upload)),
         "FAIL: 1 difference from \"test 001 of the earlier results\""},
        {"a test of the same results", archivedReferenceOf(*ReferenceChoice::ofTest(2, upload.records[1])),
         "FAIL: 1 difference from \"test 002\""},
        {"straight-through", archivedReferenceOf(ReferenceChoice::straight()),
         "FAIL: 1 difference from \"Straight-through, 8 lines\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
        auto opened = openForWriting(archive);
        ASSERT_TRUE(opened);
        QueuedUpload queued;
        queued.archive = archive.toStdString();
        queued.identity = identityFor("WO-7");
        queued.identity.reference = c.reference;
        queued.set = upload;
        ASSERT_FALSE(storeQueuedUpload(*opened, queued).error);

        TestSelection lot;
        lot.lot = "WO-7";
        const LotReportReading reading = readLotReport(*opened, lot, 1797250000);
        ASSERT_FALSE(reading.error);
        const LotReport& report = reading.report;
        EXPECT_EQ(lotReportHeaderLines(report)[1], "References: " + c.reference.name);
        ASSERT_EQ(report.failed.size(), 1u);
        EXPECT_EQ(report.failed[0].inspection.verdictText, c.verdict);
        EXPECT_EQ(failedTestLines(report, report.failed[0]).at(1), "    Open: line 06 is not connected at either end");
    }
}

}   // namespace
