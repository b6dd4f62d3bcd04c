// What only the SQLite archive does, on real files: the file's set-up, files
// that are not archives or are damaged, folders and disks that refuse, and
// other programs' locks (played by the sqlite3 program). What every engine
// does alike is in archive_engine_test.cpp.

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
    QStringList statements;
    for (const QString& statement : archiveMigrations()[0].statements)
        statements << archiveStatementFor(ArchiveEngine::Sqlite, statement);
    statements << QStringLiteral("PRAGMA application_id = %1").arg(kArchiveApplicationId)
               << QStringLiteral("PRAGMA user_version = 1");
    ASSERT_EQ(sqlite3(path, statements.join(QStringLiteral(";\n"))), "");
    auto archive = openForWriting(path);
    ASSERT_TRUE(archive);
    EXPECT_EQ(sqlite3(path, QStringLiteral("PRAGMA user_version")), std::to_string(kArchiveSchemaVersion));
    const StoreOutcome a =
        archive->store(identityFor("WO-1"), contentOf(variantSet(3, 1), WiringReference::straight()));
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

// The version is looked at on a read-only connection before anything may
// write: a refused newer file in rollback-journal mode is not switched to the
// write-ahead log, and gets no log or index beside it.
TEST_F(SqliteArchiveTest, ANewerFileInRollbackJournalModeIsRefusedWithoutATouch)
{
    {
        ASSERT_TRUE(openForWriting(path));
    }
    ASSERT_EQ(sqlite3(path, QStringLiteral("PRAGMA journal_mode = DELETE")), "delete");
    ASSERT_EQ(sqlite3(path, QStringLiteral("PRAGMA user_version = %1;"
                                           " UPDATE archive_compatibility SET oldest_program_version = %1")
                                .arg(kArchiveSchemaVersion + 1)),
              "");
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    const QByteArray before = fileBytes(path);
    ASSERT_EQ(before.mid(18, 2), QByteArray("\x01\x01", 2));   // the header's rollback-journal mark
    for (const ArchiveAccess access : {ArchiveAccess::Write, ArchiveAccess::Read}) {
        const OpenedArchive opened = openResultsArchive(path, access);
        EXPECT_FALSE(opened.archive);
        EXPECT_EQ(opened.error.failure, ArchiveFailure::NewerSchema);
        EXPECT_EQ(fileBytes(path), before);
        for (const char* beside : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFile::exists(path + QLatin1String(beside))) << beside;
    }
    EXPECT_EQ(sqlite3(path, QStringLiteral("PRAGMA journal_mode")), "delete");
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
    holder.write(
        QStringLiteral("BEGIN IMMEDIATE; CREATE TABLE holding (x); SELECT 'held';\n.shell sleep %1\nROLLBACK;\n")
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

}   // namespace
