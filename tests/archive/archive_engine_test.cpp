// What every engine's archive does the same way: what it stores, how it lists
// and filters, what it refuses, and its queue. Each test runs on an SQLite file
// and on a database of the test run's PostgreSQL server; other programs are
// played by sqlite3 and psql.

#include "archive/archive_queue.h"
#include "archive/archive_schema.h"
#include "archive_fixture.h"
#include "pg_test_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>

namespace {

using namespace zepa;
using namespace zepa::test;

enum class Engine { Sqlite, Postgres };

class ArchiveOnEachEngine : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Sqlite) {
            location = dir.filePath(QStringLiteral("archive.sqlite"));
            return;
        }
        if (!PgTestServer::instance())
            GTEST_SKIP() << "no PostgreSQL test server: run through ctest, whose fixture starts one";
        database = PgTestServer::instance()->createDatabase();
        location = PgTestServer::instance()->uri(database);
    }

    // Another program's answer to `statement` on the archive.
    std::string sql(const QString& statement) const
    {
        return GetParam() == Engine::Sqlite ? sqlite3(location, statement)
                                            : PgTestServer::instance()->psql(database, statement);
    }

    // Plays a newer program that moved the schema on.
    bool setSchemaVersion(int version) const
    {
        return sql(GetParam() == Engine::Sqlite
                       ? QStringLiteral("PRAGMA user_version = %1").arg(version)
                       : QStringLiteral("UPDATE archive_version SET version = %1").arg(version))
            .empty();
    }

    // All that tells whether the archive changed.
    std::string snapshot() const
    {
        if (GetParam() == Engine::Sqlite)
            return QCryptographicHash::hash(fileBytes(location), QCryptographicHash::Sha256).toHex().toStdString();
        return sql(
            QStringLiteral("SELECT (SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables"
                           " WHERE schemaname = 'public'), (SELECT string_agg(version::text, ',')"
                           " FROM archive_version), (SELECT count(*) FROM uploads)"));
    }

    QTemporaryDir dir;
    QString database;
    QString location;
};

TEST_P(ArchiveOnEachEngine, StoresAnUploadWithItsTestsAndReadsItBack)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const ResultSet set = variantSet(12, 1);
    UploadIdentity identity = identityFor("WO-4711");
    identity.reference = "test 001";
    const std::optional<WiringReference> reference = WiringReference::ofTest(set.records[0], "test 001");
    const UploadContent content = contentOf(set, reference);
    const StoreOutcome stored = archive->store(identity, content);
    ASSERT_FALSE(stored.error) << archiveErrorText(stored.error, location).toStdString();
    EXPECT_FALSE(stored.alreadyArchived);

    const ArchiveAnswer<ArchivedUpload> back = archive->upload(stored.id);
    ASSERT_FALSE(back.error);
    EXPECT_EQ(contentHashOf(back.value.set), contentHashOf(set));
    const UploadSummary& summary = back.value.summary;
    EXPECT_EQ(summary.lot, QStringLiteral("WO-4711"));
    EXPECT_EQ(summary.operatorName, QStringLiteral("olga"));
    EXPECT_EQ(summary.station, QStringLiteral("bench-1"));
    EXPECT_EQ(summary.source, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(summary.reference, QStringLiteral("test 001"));
    EXPECT_EQ(summary.takenAt, 1797239382);
    EXPECT_EQ(summary.tests, 12);
    EXPECT_EQ(summary.counts.pass, content.counts.pass);
    EXPECT_EQ(summary.counts.fail, content.counts.fail);
    EXPECT_GT(summary.counts.fail, 0);

    // Verdicts and finding kinds are rows that can be counted.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tests WHERE verdict = 'FAIL'")),
              std::to_string(content.counts.fail));
    EXPECT_NE(sql(QStringLiteral("SELECT sum(count) FROM test_findings")), "");
    EXPECT_EQ(sql(QStringLiteral("SELECT length(record) FROM tests GROUP BY length(record)")), "249");
}

TEST_P(ArchiveOnEachEngine, TheSameSetInTheSameLotIsStoredOnceAndInAnotherLotAgain)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const UploadContent content = contentOf(variantSet(5, 1), std::nullopt);
    const StoreOutcome first = archive->store(identityFor("A"), content);
    const StoreOutcome again = archive->store(identityFor("A", 1797239999), content);
    const StoreOutcome otherLot = archive->store(identityFor("B"), content);
    ASSERT_FALSE(first.error || again.error || otherLot.error);
    EXPECT_TRUE(again.alreadyArchived);
    EXPECT_EQ(again.id, first.id);
    EXPECT_FALSE(otherLot.alreadyArchived);
    EXPECT_NE(otherLot.id, first.id);
    EXPECT_EQ(archive->uploadCount({}).value, 2);
}

// Serials go in for single tests, come back with a lot's tests and one
// upload's, and tell in which lots a serial was used; a slot the upload does not
// hold changes nothing.
TEST_P(ArchiveOnEachEngine, SerialsGoInAndComeBackWithTheirTests)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const StoreOutcome a =
        archive->store(identityFor("WO-1"), contentOf(variantSet(3, 1), WiringReference::straight()));
    const StoreOutcome b = archive->store(identityFor("WO-2", 1797239400), contentOf(variantSet(2, 2), std::nullopt));
    ASSERT_FALSE(a.error || b.error);
    ASSERT_FALSE(archive->setSerials(a.id, {{1, QStringLiteral("SN-1")}, {3, QStringLiteral("SN 'x\"")}}));
    ASSERT_FALSE(archive->setSerials(b.id, {{2, QStringLiteral("SN-1")}}));
    EXPECT_EQ(archive->setSerials(a.id, {{2, QStringLiteral("SN-2")}, {4, QStringLiteral("SN-4")}}).failure,
              ArchiveFailure::NotFound);

    TestSelection lot;
    lot.lot = QStringLiteral("WO-1");
    const ArchiveAnswer<std::vector<StoredTest>> tests = archive->tests(lot);
    ASSERT_FALSE(tests.error) << archiveErrorText(tests.error, location).toStdString();
    ASSERT_EQ(tests.value.size(), 3u);
    EXPECT_EQ(tests.value[0].serial, QStringLiteral("SN-1"));
    EXPECT_EQ(tests.value[1].serial, QString());
    EXPECT_EQ(tests.value[2].serial, QStringLiteral("SN 'x\""));
    TestSelection upload;
    upload.uploadId = b.id;
    EXPECT_EQ(archive->tests(upload).value.size(), 2u);

    const ArchiveAnswer<std::vector<SerialUse>> use = archive->serialUse(QStringLiteral("SN-1"));
    ASSERT_FALSE(use.error);
    ASSERT_EQ(use.value.size(), 2u);
    EXPECT_EQ(use.value[0].lot, QStringLiteral("WO-1"));
    EXPECT_EQ(use.value[1].lot, QStringLiteral("WO-2"));
    ASSERT_FALSE(archive->setSerials(a.id, {{1, QString()}}));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tests WHERE serial IS NULL")), "3");
}

TEST_P(ArchiveOnEachEngine, ListsNewestFirstThroughEveryFilter)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    ResultSet failing = variantSet(3, 9);
    failing.records[1].pinCount = kDamagedPinCount;
    struct Row {
        const char* lot;
        const char* who;
        const char* where;
        std::int64_t time;
        ResultSet set;
    };
    const Row rows[] = {{"A", "olga", "bench-1", 1000, variantSet(3, 1)},
                        {"B", "piet", "bench-2", 2000, variantSet(3, 2)},
                        {"A", "piet", "bench-1", 3000, failing},
                        {"AB", "olga", "bench-2", 4000, variantSet(3, 3)}};
    for (const Row& row : rows) {
        UploadIdentity identity = identityFor(row.lot, row.time);
        identity.operatorName = row.who;
        identity.station = row.where;
        ASSERT_FALSE(archive->store(identity, contentOf(row.set, std::nullopt)).error);
    }
    const auto times = [&](const UploadFilter& filter) {
        std::vector<std::int64_t> result;
        for (const UploadSummary& upload : archive->uploads(filter, 0, 100).value)
            result.push_back(upload.takenAt);
        return result;
    };
    using Times = std::vector<std::int64_t>;
    EXPECT_EQ(times({}), (Times{4000, 3000, 2000, 1000}));
    EXPECT_EQ(times({.lot = QStringLiteral("A")}), (Times{3000, 1000}));   // the whole name, not a prefix
    EXPECT_EQ(times({.operatorName = QStringLiteral("piet")}), (Times{3000, 2000}));
    EXPECT_EQ(times({.station = QStringLiteral("bench-2")}), (Times{4000, 2000}));
    EXPECT_EQ(times({.operatorName = QStringLiteral("olga"), .station = QStringLiteral("bench-1")}), (Times{1000}));
    EXPECT_EQ(times({.since = 2000, .before = 4000}), (Times{3000, 2000}));
    EXPECT_EQ(times({.failedOnly = true}), (Times{3000}));
    EXPECT_EQ(times({.lot = QStringLiteral("A'; DROP TABLE uploads; --")}), Times{});
    EXPECT_EQ(archive->uploads({}, 1, 2).value.size(), 2u);
    EXPECT_EQ(archive->uploads({}, 1, 2).value.front().takenAt, 3000);
    EXPECT_EQ(archive->uploadCount({.lot = QStringLiteral("A")}).value, 2);
}

TEST_P(ArchiveOnEachEngine, HostileNamesAreStoredAsGivenAndChangeNoQuery)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const std::string names[] = {
        "WO'4711\"; DROP TABLE uploads; --",
        std::string("nul\0inside", 10),
        "line\nbreak\ttab",
        std::string(10000, 'x') + "ü",
    };
    int variant = 0;
    for (const std::string& name : names) {
        UploadIdentity identity = identityFor(name);
        identity.operatorName = name;
        const StoreOutcome stored = archive->store(identity, contentOf(variantSet(2, ++variant), std::nullopt));
        if (GetParam() == Engine::Postgres && name.find('\0') != std::string::npos) {
            // The server keeps no NUL in a text: refused with a message, never cut short.
            EXPECT_NE(archiveErrorText(stored.error, location).indexOf(QStringLiteral("NUL")), -1);
            continue;
        }
        ASSERT_FALSE(stored.error) << archiveErrorText(stored.error, location).toStdString();
        const ArchiveAnswer<ArchivedUpload> back = archive->upload(stored.id);
        EXPECT_EQ(back.value.summary.lot.toStdString(), name);
        EXPECT_EQ(back.value.summary.operatorName.toStdString(), name);
        EXPECT_EQ(archive->uploadCount({.lot = QString::fromStdString(name)}).value, 1);
    }
    EXPECT_EQ(archive->uploadCount({}).value, GetParam() == Engine::Postgres ? 3 : 4);
}

TEST_P(ArchiveOnEachEngine, AnArchiveOfANewerProgramIsRefusedUntouched)
{
    {
        ASSERT_TRUE(openForWriting(location));
    }
    ASSERT_TRUE(setSchemaVersion(kArchiveSchemaVersion + 1));
    const std::string before = snapshot();
    for (const ArchiveAccess access : {ArchiveAccess::Write, ArchiveAccess::Read}) {
        const OpenedArchive opened = openResultsArchive(location, access);
        EXPECT_FALSE(opened.archive);
        EXPECT_EQ(opened.error.failure, ArchiveFailure::NewerSchema);
        EXPECT_NE(archiveErrorText(opened.error, location).indexOf(QStringLiteral("newer version")), -1);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_P(ArchiveOnEachEngine, TheQueueKeepsWhatCouldNotBeStoredAndIsDrainedOnce)
{
    const QString queue = dir.filePath(QStringLiteral("queue"));
    QueuedUpload upload;
    upload.archive = location.toStdString();
    upload.identity = identityFor("WO-4711");
    upload.reference.kind = QueuedReference::Kind::Straight;
    upload.set = variantSet(10, 3);
    QueuedUpload elsewhere = upload;
    elsewhere.archive = "/somewhere/else.sqlite";
    QString error;
    ASSERT_TRUE(enqueueUpload(queue, upload, error)) << error.toStdString();
    ASSERT_TRUE(enqueueUpload(queue, elsewhere, error)) << error.toStdString();
    EXPECT_EQ(queuedUploadsFor(queue, location).size(), 1);

    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const DrainOutcome drained = drainArchiveQueue(*archive, queue);
    EXPECT_EQ(drained.stored, 1);
    EXPECT_FALSE(drained.error);
    EXPECT_TRUE(queuedUploadsFor(queue, location).isEmpty());
    EXPECT_EQ(QDir(queue).entryList(QDir::Files).size(), 1);   // the other archive's entry stays
    const std::vector<UploadSummary> uploads = archive->uploads({}, 0, 10).value;
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].lot, QStringLiteral("WO-4711"));
    // The reference of the moment gave its verdicts.
    EXPECT_EQ(uploads[0].counts.pass + uploads[0].counts.fail, 10);

    // Queued again (the program died after storing, before removing): still one upload.
    ASSERT_TRUE(enqueueUpload(queue, upload, error));
    EXPECT_EQ(drainArchiveQueue(*archive, queue).stored, 1);
    EXPECT_EQ(archive->uploadCount({}).value, 1);
}

// Uploads of one second leave the queue in the order they went in.
TEST_P(ArchiveOnEachEngine, UploadsQueuedInTheSameSecondAreStoredInTheirOrder)
{
    const QString queue = dir.filePath(QStringLiteral("queue"));
    QString error;
    std::string expected;
    for (int i = 0; i < 6; ++i) {
        QueuedUpload upload;
        upload.archive = location.toStdString();
        upload.identity = identityFor("L" + std::to_string(i));
        upload.set = variantSet(3, i);
        ASSERT_TRUE(enqueueUpload(queue, upload, error)) << error.toStdString();
        expected += (i ? "," : "") + upload.identity.lot;
        QThread::msleep(5);
    }
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    EXPECT_EQ(drainArchiveQueue(*archive, queue).stored, 6);
    EXPECT_EQ(sql(GetParam() == Engine::Sqlite
                      ? QStringLiteral("SELECT group_concat(lot) FROM (SELECT lot FROM uploads ORDER BY id)")
                      : QStringLiteral("SELECT string_agg(lot, ',' ORDER BY id) FROM uploads")),
              expected);
}

// Serials typed while the archive could not take them wait in the order they
// were typed, each archive's apart; what is not a regular file is passed over
// without waiting on it.
TEST(SerialQueue, SerialsWaitInTheOrderTheyWereTypedAndNothingButFilesIsRead)
{
    QTemporaryDir dir;
    const QString queue = dir.filePath(QStringLiteral("queue"));
    const std::string here = "postgresql:///zepa?host=/tmp";
    QString error;
    for (const char* serial : {"SN-3", "SN-1", "", "SN-2"})
        ASSERT_TRUE(enqueueSerial(queue, {here, 7, 1, serial}, error)) << error.toStdString();
    ASSERT_TRUE(enqueueSerial(queue, {"/other.sqlite", 7, 1, "SN-9"}, error));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(QDir(queue).filePath(QStringLiteral("000000000000001-a.serial"))).constData(), 0600),
        0);
    ASSERT_TRUE(QFile::link(QDir(queue).filePath(QStringLiteral("000000000000001-a.serial")),
                            QDir(queue).filePath(QStringLiteral("000000000000002-b.serial"))));
    std::vector<std::string> serials;
    for (const QueuedSerialEntry& entry : queuedSerialsFor(queue, QString::fromStdString(here))) {
        EXPECT_EQ(entry.serial.uploadId, 7);
        serials.push_back(entry.serial.serial);
    }
    EXPECT_EQ(serials, (std::vector<std::string>{"SN-3", "SN-1", "", "SN-2"}));
    EXPECT_EQ(queuedSerialsFor(queue, QStringLiteral("/other.sqlite")).size(), 1u);
}

// Readers and writers on other threads each open their own connection.
TEST_P(ArchiveOnEachEngine, EachThreadWorksOnItsOwnConnection)
{
    ASSERT_TRUE(openForWriting(location));
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            OpenedArchive opened = openResultsArchive(location, ArchiveAccess::Write);
            if (!opened.archive) {
                ++failures;
                return;
            }
            for (int i = 0; i < 5; ++i)
                if (opened.archive->store(identityFor("T"), contentOf(variantSet(20, t * 10 + i), std::nullopt)).error)
                    ++failures;
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads")), "20");
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveOnEachEngine, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

}   // namespace
