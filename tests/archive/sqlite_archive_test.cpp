// The SQLite archive on real files: what it stores, what it refuses, and how it
// fails. Other programs are played by the sqlite3 program.

#include "archive/archive_queue.h"
#include "archive/archive_schema.h"
#include "archive/sqlite_archive.h"
#include "archive_fixture.h"
#include "record_builder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace zepa;
using namespace zepa::test;

class SqliteArchiveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("archive.sqlite"));
};

TEST_F(SqliteArchiveTest, StoresAnUploadWithItsTestsAndReadsItBack)
{
    auto archive = openForWriting(path);
    ASSERT_TRUE(archive);
    const ResultSet set = variantSet(12, 1);
    UploadIdentity identity = identityFor("WO-4711");
    identity.reference = "test 001";
    const std::optional<WiringReference> reference = WiringReference::ofTest(set.records[0], "test 001");
    const UploadContent content = contentOf(set, reference);
    const StoreOutcome stored = archive->store(identity, content);
    ASSERT_FALSE(stored.error) << archiveErrorText(stored.error, path).toStdString();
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
    EXPECT_EQ(sqlite3(path, QStringLiteral("SELECT count(*) FROM tests WHERE verdict = 'FAIL'")),
              std::to_string(content.counts.fail));
    EXPECT_NE(sqlite3(path, QStringLiteral("SELECT sum(count) FROM test_findings")), "");
    EXPECT_EQ(sqlite3(path, QStringLiteral("SELECT length(record) FROM tests GROUP BY length(record)")), "249");
}

TEST_F(SqliteArchiveTest, TheSameSetInTheSameLotIsStoredOnceAndInAnotherLotAgain)
{
    auto archive = openForWriting(path);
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

TEST_F(SqliteArchiveTest, TheFileIsSetUpForDurabilityAndMarkedAsOurs)
{
    ASSERT_TRUE(openForWriting(path));
    EXPECT_EQ(sqlite3(path, QStringLiteral("PRAGMA journal_mode")), "wal");
    EXPECT_EQ(sqlite3(path, QStringLiteral("PRAGMA user_version")), std::to_string(kArchiveSchemaVersion));
    EXPECT_EQ(sqlite3(path, QStringLiteral("PRAGMA application_id")), std::to_string(kArchiveApplicationId));
    // A test row without its upload breaks the foreign key.
    EXPECT_EQ(sqlite3(path, QStringLiteral("PRAGMA foreign_key_check")), "");
}

// An archive of the first version gains the serial column and keeps its uploads;
// serials then go in and come back with the tests, a lot's and one upload's.
TEST_F(SqliteArchiveTest, AFirstVersionFileGainsSerialsAndKeepsItsUploads)
{
    QStringList statements = archiveMigrations()[0];
    statements << QStringLiteral("PRAGMA application_id = %1").arg(kArchiveApplicationId)
               << QStringLiteral("PRAGMA user_version = 1");
    ASSERT_EQ(sqlite3(path, statements.join(QStringLiteral(";\n"))), "");
    auto archive = openForWriting(path);
    ASSERT_TRUE(archive);
    EXPECT_EQ(sqlite3(path, QStringLiteral("PRAGMA user_version")), "2");
    const StoreOutcome a = archive->store(identityFor("WO-1"), contentOf(variantSet(3, 1), WiringReference::straight()));
    const StoreOutcome b = archive->store(identityFor("WO-2", 1797239400), contentOf(variantSet(2, 2), std::nullopt));
    ASSERT_FALSE(a.error || b.error);

    ASSERT_FALSE(archive->setSerials(a.id, {{1, QStringLiteral("SN-1")}, {3, QStringLiteral("SN 'x\"")}}));
    ASSERT_FALSE(archive->setSerials(b.id, {{2, QStringLiteral("SN-1")}}));
    // A slot the upload does not hold changes nothing at all.
    EXPECT_EQ(archive->setSerials(a.id, {{2, QStringLiteral("SN-2")}, {4, QStringLiteral("SN-4")}}).failure,
              ArchiveFailure::NotFound);

    TestSelection lot;
    lot.lot = QStringLiteral("WO-1");
    const ArchiveAnswer<std::vector<StoredTest>> tests = archive->tests(lot);
    ASSERT_FALSE(tests.error);
    ASSERT_EQ(tests.value.size(), 3u);
    EXPECT_EQ(tests.value[0].serial, QStringLiteral("SN-1"));
    EXPECT_EQ(tests.value[1].serial, QString());
    EXPECT_EQ(tests.value[2].serial, QStringLiteral("SN 'x\""));
    EXPECT_EQ(tests.value[0].lot, QStringLiteral("WO-1"));
    EXPECT_EQ(tests.value[0].operatorName, QStringLiteral("olga"));

    TestSelection upload;
    upload.uploadId = b.id;
    EXPECT_EQ(archive->tests(upload).value.size(), 2u);

    const ArchiveAnswer<std::vector<SerialUse>> use = archive->serialUse(QStringLiteral("SN-1"));
    ASSERT_FALSE(use.error);
    ASSERT_EQ(use.value.size(), 2u);
    EXPECT_EQ(use.value[0].lot, QStringLiteral("WO-1"));
    EXPECT_EQ(use.value[1].lot, QStringLiteral("WO-2"));

    // An empty serial takes it away.
    ASSERT_FALSE(archive->setSerials(a.id, {{1, QString()}}));
    EXPECT_EQ(sqlite3(path, QStringLiteral("SELECT count(*) FROM tests WHERE serial IS NULL")), "3");
}

TEST_F(SqliteArchiveTest, ListsNewestFirstThroughEveryFilter)
{
    auto archive = openForWriting(path);
    ASSERT_TRUE(archive);
    ResultSet failing = variantSet(3, 9);
    failing.records[1].pinCount = kDamagedPinCount;
    struct Row { const char* lot; const char* who; std::int64_t time; ResultSet set; };
    const Row rows[] = {{"A", "olga", 1000, variantSet(3, 1)}, {"B", "piet", 2000, variantSet(3, 2)},
                        {"A", "piet", 3000, failing}, {"AB", "olga", 4000, variantSet(3, 3)}};
    for (const Row& row : rows) {
        UploadIdentity identity = identityFor(row.lot, row.time);
        identity.operatorName = row.who;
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
    EXPECT_EQ(times({.since = 2000, .before = 4000}), (Times{3000, 2000}));
    EXPECT_EQ(times({.failedOnly = true}), (Times{3000}));
    EXPECT_EQ(times({.lot = QStringLiteral("A'; DROP TABLE uploads; --")}), Times{});
    EXPECT_EQ(archive->uploads({}, 1, 2).value.size(), 2u);
    EXPECT_EQ(archive->uploads({}, 1, 2).value.front().takenAt, 3000);
    EXPECT_EQ(archive->uploadCount({.lot = QStringLiteral("A")}).value, 2);
}

TEST_F(SqliteArchiveTest, HostileNamesAreStoredAsGivenAndChangeNoQuery)
{
    auto archive = openForWriting(path);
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
        ASSERT_FALSE(stored.error) << archiveErrorText(stored.error, path).toStdString();
        const ArchiveAnswer<ArchivedUpload> back = archive->upload(stored.id);
        EXPECT_EQ(back.value.summary.lot.toStdString(), name);
        EXPECT_EQ(back.value.summary.operatorName.toStdString(), name);
        EXPECT_EQ(archive->uploadCount({.lot = QString::fromStdString(name)}).value, 1);
    }
    EXPECT_EQ(archive->uploadCount({}).value, 4);
}

TEST_F(SqliteArchiveTest, AFileThatIsNotAnArchiveIsRefusedUntouched)
{
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    writeFile(text, "Meeting at ten.\n");
    const QString shortFile = dir.filePath(QStringLiteral("short"));
    writeFile(shortFile, "SQLite format 3");
    const QString other = dir.filePath(QStringLiteral("other.db"));
    ASSERT_EQ(sqlite3(other, QStringLiteral("CREATE TABLE addresses (name TEXT)")), "");
    for (const QString& file : {text, shortFile, other}) {
        const QByteArray before = fileBytes(file);
        for (const ArchiveAccess access : {ArchiveAccess::Write, ArchiveAccess::Read}) {
            const OpenedArchive opened = openResultsArchive(file, access);
            EXPECT_FALSE(opened.archive);
            EXPECT_EQ(opened.error.failure, ArchiveFailure::NotAnArchive) << file.toStdString();
        }
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    }
    EXPECT_EQ(openResultsArchive(dir.path(), ArchiveAccess::Write).error.failure, ArchiveFailure::NotAnArchive);
}

TEST_F(SqliteArchiveTest, AnArchiveOfANewerProgramIsRefusedUntouched)
{
    { ASSERT_TRUE(openForWriting(path)); }
    ASSERT_EQ(sqlite3(path, QStringLiteral("PRAGMA user_version = %1").arg(kArchiveSchemaVersion + 1)), "");
    const QByteArray before = fileBytes(path);
    for (const ArchiveAccess access : {ArchiveAccess::Write, ArchiveAccess::Read}) {
        const OpenedArchive opened = openResultsArchive(path, access);
        EXPECT_FALSE(opened.archive);
        EXPECT_EQ(opened.error.failure, ArchiveFailure::NewerSchema);
        EXPECT_NE(archiveErrorText(opened.error, path).indexOf(QStringLiteral("newer version")), -1);
    }
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(SqliteArchiveTest, AnEmptyFileBecomesAnArchive)
{
    writeFile(path, {});
    auto archive = openForWriting(path);
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->store(identityFor("A"), contentOf(variantSet(3, 1), std::nullopt)).error);
}

TEST_F(SqliteArchiveTest, ATruncatedOrCorruptArchiveIsReportedAsDamaged)
{
    {
        auto archive = openForWriting(path);
        ASSERT_TRUE(archive);
        for (int i = 0; i < 40; ++i)
            ASSERT_FALSE(archive->store(identityFor("A"), contentOf(variantSet(100, i), std::nullopt)).error);
    }
    const QByteArray whole = fileBytes(path);
    ASSERT_GT(whole.size(), 100 * 1024);

    const QString truncated = dir.filePath(QStringLiteral("truncated.sqlite"));
    writeFile(truncated, whole.left(whole.size() / 2));
    EXPECT_EQ(openResultsArchive(truncated, ArchiveAccess::Write).error.failure, ArchiveFailure::Damaged);
    EXPECT_EQ(openResultsArchive(truncated, ArchiveAccess::Read).error.failure, ArchiveFailure::Damaged);

    // Garbage over the pages after the first: the schema reads, the tables do not.
    QByteArray corrupt = whole;
    for (qsizetype i = 4096; i < corrupt.size(); ++i)
        corrupt[i] = char(i * 37);
    const QString damaged = dir.filePath(QStringLiteral("corrupt.sqlite"));
    writeFile(damaged, corrupt);
    OpenedArchive opened = openResultsArchive(damaged, ArchiveAccess::Write);
    ArchiveFailure failure = opened.error.failure;
    if (opened.archive) {
        failure = opened.archive->uploads({}, 0, 100).error.failure;
        if (failure == ArchiveFailure::None)
            failure = opened.archive->store(identityFor("B"), contentOf(variantSet(3, 1), std::nullopt)).error.failure;
    }
    EXPECT_EQ(failure, ArchiveFailure::Damaged);
}

TEST_F(SqliteArchiveTest, AMissingOrReadOnlyFolderIsSaidSo)
{
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/archive.sqlite"));
    EXPECT_EQ(openResultsArchive(missing, ArchiveAccess::Write).error.failure, ArchiveFailure::FolderMissing);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no"))));
    // The user's data folder is made when missing.
    EXPECT_TRUE(openResultsArchive(missing, ArchiveAccess::Write, true).archive);
    // Reading a missing archive is reading an empty one: nothing is made.
    const QString absent = dir.filePath(QStringLiteral("absent.sqlite"));
    const OpenedArchive read = openResultsArchive(absent, ArchiveAccess::Read);
    EXPECT_FALSE(read.archive || read.error);
    EXPECT_FALSE(QFile::exists(absent));

    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    const OpenedArchive opened = openResultsArchive(locked + QStringLiteral("/a.sqlite"), ArchiveAccess::Write);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(opened.archive);
    EXPECT_EQ(opened.error.failure, ArchiveFailure::ReadOnly);
}

TEST_F(SqliteArchiveTest, AReadOnlyArchiveIsReadButNotWritten)
{
    {
        auto archive = openForWriting(path);
        ASSERT_TRUE(archive);
        ASSERT_FALSE(archive->store(identityFor("A"), contentOf(variantSet(3, 1), std::nullopt)).error);
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
    if (geteuid() == 0) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        GTEST_SKIP() << "root writes into read-only files";
    }
    const OpenedArchive reading = openResultsArchive(path, ArchiveAccess::Read);
    ASSERT_TRUE(reading.archive) << archiveErrorText(reading.error, path).toStdString();
    EXPECT_EQ(reading.archive->uploadCount({}).value, 1);
    EXPECT_EQ(openResultsArchive(path, ArchiveAccess::Write).error.failure, ArchiveFailure::ReadOnly);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Another program holds the write lock for longer than the busy timeout: the
// store fails with "busy" after waiting, and nothing of it is left.
TEST_F(SqliteArchiveTest, AnArchiveLockedLongerThanTheBusyTimeoutIsBusy)
{
    auto archive = openForWriting(path);
    ASSERT_TRUE(archive);
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {path});
    ASSERT_TRUE(holder.waitForStarted());
    const int holdSeconds = kArchiveBusyTimeoutMs / 1000 + 3;
    holder.write(QStringLiteral("BEGIN IMMEDIATE; CREATE TABLE holding (x); SELECT 'held';\n.shell sleep %1\nROLLBACK;\n")
                     .arg(holdSeconds)
                     .toUtf8());
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForReadyRead(10000));   // "held": the lock is taken
    QElapsedTimer waited;
    waited.start();
    const StoreOutcome stored = archive->store(identityFor("A"), contentOf(variantSet(3, 1), std::nullopt));
    EXPECT_EQ(stored.error.failure, ArchiveFailure::Busy);
    EXPECT_GE(waited.elapsed(), kArchiveBusyTimeoutMs - 500);   // it waited rather than failing at once
    EXPECT_NE(archiveErrorText(stored.error, path).indexOf(QStringLiteral("busy")), -1);
    holder.waitForFinished(20000);
    // Once the other program lets go, the same upload goes in.
    EXPECT_FALSE(archive->store(identityFor("A"), contentOf(variantSet(3, 1), std::nullopt)).error);
    EXPECT_EQ(archive->uploadCount({}).value, 1);
}

// Two programs making the same new archive at once: the one that finds the
// other half-way through the switch to the write-ahead log waits for it like any
// other writer, rather than failing at once.
TEST_F(SqliteArchiveTest, ANewArchiveBeingMadeByAnotherProgramIsWaitedFor)
{
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {path});
    ASSERT_TRUE(holder.waitForStarted());
    holder.write("BEGIN IMMEDIATE; SELECT 'held';\n.shell sleep 1\nCOMMIT;\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForReadyRead(10000));   // the new, empty file is write-locked
    auto archive = openForWriting(path);
    EXPECT_TRUE(archive);
    holder.waitForFinished(20000);
}

// A full disk: a small tmpfs, where the mount is allowed.
TEST_F(SqliteArchiveTest, AFullDiskFailsTheUploadAndKeepsTheArchiveWhole)
{
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkdir(mountPoint));
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                         QStringLiteral("size=512k"), QStringLiteral("tmpfs"), mountPoint});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        GTEST_SKIP() << "no small file system can be mounted here (needs root and the right to mount)";
    struct Unmount {
        QString point;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {point}); }
    } unmount{mountPoint};

    const QString small = mountPoint + QStringLiteral("/archive.sqlite");
    auto archive = openForWriting(small);
    ASSERT_TRUE(archive);
    ArchiveFailure failure = ArchiveFailure::None;
    int stored = 0;
    for (int i = 0; i < 200 && failure == ArchiveFailure::None; ++i) {
        const StoreOutcome outcome = archive->store(identityFor("A"), contentOf(variantSet(100, i), std::nullopt));
        failure = outcome.error.failure;
        stored += outcome.error ? 0 : 1;
    }
    EXPECT_EQ(failure, ArchiveFailure::DiskFull);
    EXPECT_NE(archiveErrorText({failure, {}}, small).indexOf(QStringLiteral("disk is full")), -1);
    archive.reset();
    EXPECT_EQ(sqlite3(small, QStringLiteral("PRAGMA integrity_check")), "ok");
    EXPECT_EQ(sqlite3(small, QStringLiteral("SELECT count(*) FROM uploads")), std::to_string(stored));
    EXPECT_EQ(sqlite3(small, QStringLiteral("SELECT count(*) FROM tests")), std::to_string(stored * 100));
}

TEST_F(SqliteArchiveTest, TheQueueKeepsWhatCouldNotBeStoredAndIsDrainedOnce)
{
    const QString queue = dir.filePath(QStringLiteral("queue"));
    QueuedUpload upload;
    upload.archive = path.toStdString();
    upload.identity = identityFor("WO-4711");
    upload.reference.kind = QueuedReference::Kind::Straight;
    upload.set = variantSet(10, 3);
    QueuedUpload elsewhere = upload;
    elsewhere.archive = "/somewhere/else.sqlite";
    QString error;
    ASSERT_TRUE(enqueueUpload(queue, upload, error)) << error.toStdString();
    ASSERT_TRUE(enqueueUpload(queue, elsewhere, error)) << error.toStdString();
    EXPECT_EQ(queuedUploadsFor(queue, path).size(), 1);

    auto archive = openForWriting(path);
    ASSERT_TRUE(archive);
    const DrainOutcome drained = drainArchiveQueue(*archive, queue);
    EXPECT_EQ(drained.stored, 1);
    EXPECT_FALSE(drained.error);
    EXPECT_TRUE(queuedUploadsFor(queue, path).isEmpty());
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

// Readers and writers on other threads each open their own connection.
TEST_F(SqliteArchiveTest, EachThreadWorksOnItsOwnConnection)
{
    ASSERT_TRUE(openForWriting(path));
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            OpenedArchive opened = openResultsArchive(path, ArchiveAccess::Write);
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
    EXPECT_EQ(sqlite3(path, QStringLiteral("SELECT count(*) FROM uploads")), "20");
}

}  // namespace
