// What only the SQLite archive does, on real files: the file's set-up, files
// that are not archives or are damaged, folders and disks that refuse, and
// other programs' locks (played by the sqlite3 program). What every engine
// does alike is in archive_engine_test.cpp.

#include "archive_fixture.h"
#include "archive_store/archive_queue.h"
#include "archive_store/archive_schema.h"
#include "archive_store/sql_archive.h"
#include "archive_store/sqlite_archive.h"
#include "archive_store/write_transaction.h"
#include "file_size_limit.h"
#include "record_builder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zepa;
using namespace zepa::test;

class SqliteArchiveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("archive.sqlite"));
};

// `sql`'s first value on the open connection of this thread that the archive at
// `path` uses: a connection's settings are its own, and another program's look
// at the file (the sqlite3 program) cannot see them.
std::string onArchivesConnection(const QString& path, const QString& sql)
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen() || !db.databaseName().contains(path))
            continue;
        QSqlQuery query(db);
        if (!query.exec(sql) || !query.next())
            return "<failed>";
        return query.value(0).toString().toStdString();
    }
    return "<no connection>";
}

// A small file system of its own, which fills up at once (where the mount is
// allowed: root with the right to mount); unmounted when this goes.
class SmallDisk {
public:
    explicit SmallDisk(const QString& mountPoint) : point_(mountPoint)
    {
        QDir().mkdir(point_);
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=512k"), QStringLiteral("tmpfs"), point_});
        mounted_ = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {point_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    static const char* why() { return "no small file system can be mounted here (needs root and the right to mount)"; }
    // Writes a file until the disk holds no more.
    void fill() const
    {
        QFile file(point_ + QStringLiteral("/filler"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        while (file.write(block) == block.size() && file.flush()) {
        }
    }

private:
    QString point_;
    bool mounted_ = false;
};

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : mode_t(07777);
}

// Sets the umask for as long as it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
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

// A second archive on the same file in one process (a window's thread left
// behind, a check) must not drop the locks the first one holds: another
// program closing the file last would then take the log away from under it.
TEST_F(SqliteArchiveTest, ASecondOpeningInTheProcessKeepsTheFirstOnesLocks)
{
    auto first = openForWriting(path);
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->store(identityFor("L", 1797239382), contentOf(variantSet(3, 1), std::nullopt)).error);
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    {
        const OpenedArchive second = openResultsArchive(path, ArchiveAccess::Read);
        ASSERT_TRUE(second.archive) << archiveErrorText(second.error, path).toStdString();
    }
    // Another program reads and closes; it is not the last to have the file open.
    EXPECT_EQ(sqlite3(path, QStringLiteral("SELECT count(*) FROM uploads")), "1");
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    ASSERT_FALSE(first->store(identityFor("L", 1797239383), contentOf(variantSet(3, 2), std::nullopt)).error);
    EXPECT_EQ(sqlite3(path, QStringLiteral("SELECT count(*) FROM uploads")), "2");
}

// Full durability and foreign keys are settings of each connection: asked of
// the connections the archive itself writes and reads through.
TEST_F(SqliteArchiveTest, TheArchivesOwnConnectionsRunWithFullDurabilityAndForeignKeys)
{
    for (const ArchiveAccess access : {ArchiveAccess::Write, ArchiveAccess::Read}) {
        const OpenedArchive opened = openResultsArchive(path, access);
        ASSERT_TRUE(opened.archive) << archiveErrorText(opened.error, path).toStdString();
        const char* name = access == ArchiveAccess::Write ? "writing" : "reading";
        EXPECT_EQ(onArchivesConnection(path, QStringLiteral("PRAGMA synchronous")), "2") << name;   // FULL
        EXPECT_EQ(onArchivesConnection(path, QStringLiteral("PRAGMA foreign_keys")), "1") << name;
        EXPECT_EQ(onArchivesConnection(path, QStringLiteral("PRAGMA journal_mode")), "wal") << name;
        EXPECT_EQ(onArchivesConnection(path, QStringLiteral("PRAGMA busy_timeout")),
                  std::to_string(kArchiveBusyTimeoutMs))
            << name;
    }
}

// The last statement of an upload's transaction fails (a trigger another
// program left plays the fault): nothing of the upload is kept, and the next
// store on the same connection is a transaction of its own.
TEST_F(SqliteArchiveTest, AnUploadWhoseLastStatementFailsLeavesNothingOfItself)
{
    auto archive = openForWriting(path);
    ASSERT_TRUE(archive);
    ASSERT_FALSE(archive->store(identityFor("A"), contentOf(variantSet(100, 1), WiringReference::straight())).error);
    const std::string before = "1|100|" + sqlite3(path, QStringLiteral("SELECT count(*) FROM test_findings"));
    const UploadContent content = contentOf(variantSet(100, 2), WiringReference::straight());
    ASSERT_TRUE(std::any_of(content.tests.begin(), content.tests.end(), [](const ArchivedTest& test) {
        return !test.findings.empty();
    })) << "the findings are the upload's last statement";
    const QString counts = QStringLiteral(
        "SELECT (SELECT count(*) FROM uploads), (SELECT count(*) FROM tests), (SELECT count(*) FROM test_findings)");
    for (const char* table : {"tests", "test_findings"}) {
        ASSERT_EQ(sqlite3(path, QStringLiteral("CREATE TRIGGER planted BEFORE INSERT ON %1"
                                               " BEGIN SELECT RAISE(ABORT, 'planted failure'); END")
                                    .arg(QLatin1String(table))),
                  "");
        const StoreOutcome failed = archive->store(identityFor("A"), content);
        EXPECT_TRUE(failed.error) << table;
        EXPECT_NE(failed.error.detail.indexOf(QStringLiteral("planted failure")), -1)
            << table << ": " << failed.error.detail.toStdString();
        EXPECT_EQ(sqlite3(path, counts), before) << table;
        ASSERT_EQ(sqlite3(path, QStringLiteral("DROP TRIGGER planted")), "");
    }
    const StoreOutcome stored = archive->store(identityFor("A"), content);
    EXPECT_FALSE(stored.error) << archiveErrorText(stored.error, path).toStdString();
    EXPECT_FALSE(stored.alreadyArchived);
    EXPECT_EQ(sqlite3(path, QStringLiteral("SELECT count(*) FROM uploads")), "2");
}

// A write left by any return before its commit is rolled back as it goes, and
// lets go of the file: another program may write at once.
TEST_F(SqliteArchiveTest, AWriteLeftBeforeItsCommitKeepsNothingAndHoldsNoLock)
{
    ASSERT_TRUE(openForWriting(path));
    SqlConnection connection(QStringLiteral("QSQLITE"));
    QSqlDatabase db = connection.db();
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    const SqlErrorReader errorOf = [](const QSqlError& error) {
        return ArchiveError{ArchiveFailure::Failed, error.text()};
    };
    // Writes one row, and returns before the commit unless told to commit.
    const auto write = [&](int value, bool commit) {
        WriteTransaction transaction(db, QStringLiteral("BEGIN IMMEDIATE"), errorOf);
        if (transaction.beginError())
            return false;
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("INSERT INTO archive_compatibility VALUES (%1)").arg(value)))
            return false;
        if (!commit)
            return true;
        ArchiveError error;
        return transaction.commit(error);
    };
    const QString written = QStringLiteral(
        "SELECT group_concat(oldest_program_version) FROM archive_compatibility"
        " WHERE oldest_program_version >= 90");
    ASSERT_TRUE(write(90, false));
    EXPECT_EQ(sqlite3(path, written), "");
    // The sqlite3 program waits for no lock: a write left open would fail it.
    EXPECT_EQ(sqlite3(path, QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;")), "");
    ASSERT_TRUE(write(91, true));
    EXPECT_EQ(sqlite3(path, written), "91");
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
    lot.lot = "WO-1";
    const ArchiveAnswer<std::vector<StoredTest>> tests = archive->tests(lot);
    ASSERT_FALSE(tests.error);
    ASSERT_EQ(tests.value.size(), 3u);
    EXPECT_EQ(tests.value[0].serial, "SN-1");
    EXPECT_EQ(tests.value[1].serial, "");
    EXPECT_EQ(tests.value[2].serial, "SN 'x\"");
    EXPECT_EQ(tests.value[0].upload.lot, "WO-1");
    EXPECT_EQ(tests.value[0].upload.operatorName, "olga");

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

// Damage a store runs into (the pages of every upload's tests): it ends with
// the damage named, and the file is as it was.
TEST_F(SqliteArchiveTest, DamageMetByAStoreIsNamedAndTheFileIsLeftAsItWas)
{
    {
        auto archive = openForWriting(path);
        ASSERT_TRUE(archive);
        for (int i = 0; i < 3; ++i)
            ASSERT_FALSE(archive->store(identityFor("A"), contentOf(variantSet(100, i), std::nullopt)).error);
    }
    overwritePages(path, pagesOf(path, QStringLiteral("tests")));
    const QByteArray damaged = fileBytes(path);
    {
        OpenedArchive opened = openResultsArchive(path, ArchiveAccess::Write);
        ASSERT_TRUE(opened.archive) << "the damage is where only the tests are";
        const StoreOutcome stored =
            opened.archive->store(identityFor("B"), contentOf(variantSet(100, 9), std::nullopt));
        EXPECT_EQ(stored.error.failure, ArchiveFailure::Damaged);
        EXPECT_NE(archiveErrorText(stored.error, path).indexOf(QStringLiteral("is damaged")), -1);
        EXPECT_EQ(opened.archive->upload(1).error.failure, ArchiveFailure::Damaged);
        EXPECT_EQ(opened.archive->uploadCount({}).value, 3);   // the uploads' own pages are sound
    }
    EXPECT_EQ(fileBytes(path), damaged);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

// Damage no store meets (the findings of earlier uploads, which a store without
// a reference never reads): only a check finds it, with SQLite's findings.
TEST_F(SqliteArchiveTest, TheChecksFindDamageThatNoStoreMeets)
{
    {
        auto archive = openForWriting(path);
        ASSERT_TRUE(archive);
        for (int i = 0; i < 5; ++i)
            ASSERT_FALSE(
                archive->store(identityFor("A"), contentOf(variantSet(100, i), WiringReference::straight())).error);
        EXPECT_FALSE(archive->checkIntegrity(ArchiveCheck::Quick));
        EXPECT_FALSE(archive->checkIntegrity(ArchiveCheck::Full));
    }
    const std::vector<qint64> findings = pagesOf(path, QStringLiteral("test_findings"));
    ASSERT_FALSE(findings.empty());
    overwritePages(path, findings);
    auto archive = openForWriting(path);
    ASSERT_TRUE(archive);
    for (const ArchiveCheck depth : {ArchiveCheck::Quick, ArchiveCheck::Full}) {
        const ArchiveError found = archive->checkIntegrity(depth);
        EXPECT_EQ(found.failure, ArchiveFailure::Damaged);
        EXPECT_NE(found.detail.indexOf(QStringLiteral("Page %1").arg(findings.front())), -1)
            << found.detail.toStdString();
    }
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

// What is in the way of a folder is named: a file where the folder should be,
// or where one above it should be.
TEST_F(SqliteArchiveTest, AFileWhereTheFolderShouldBeIsNamed)
{
    const QString file = dir.filePath(QStringLiteral("data"));
    writeFile(file, "not a folder");
    for (const bool createFolder : {true, false}) {
        for (const QString& archivePath :
             {file + QStringLiteral("/archive.sqlite"), file + QStringLiteral("/zepak/archive.sqlite")}) {
            const OpenedArchive opened = openResultsArchive(archivePath, ArchiveAccess::Write, createFolder);
            EXPECT_FALSE(opened.archive);
            EXPECT_EQ(archiveErrorText(opened.error, archivePath),
                      QStringLiteral("The archive %1 cannot be made: %2 is not a folder.").arg(archivePath, file));
        }
    }
    EXPECT_EQ(fileBytes(file), QByteArray("not a folder"));
}

// Nothing but a regular file is opened: a FIFO would hold open() for ever. It
// is refused before anything opens it, and so are the files beside it.
TEST_F(SqliteArchiveTest, AFifoOrALinkToOneIsRefusedBeforeItIsOpened)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.sqlite"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link.sqlite"));
    ASSERT_TRUE(QFile::link(fifo, link));
    ASSERT_TRUE(openForWriting(path));
    const QString wal = path + QStringLiteral("-wal");
    ASSERT_FALSE(QFile::exists(wal));
    ASSERT_EQ(::mkfifo(QFile::encodeName(wal).constData(), 0600), 0);
    const std::pair<QString, QString> cases[] = {
        {fifo, fifo + QStringLiteral(" is a FIFO (named pipe)")},
        {link, link + QStringLiteral(" is a link to a FIFO (named pipe)")},
        {path, wal + QStringLiteral(" is a FIFO (named pipe)")},
    };
    for (const auto& [archivePath, what] : cases) {
        for (const ArchiveAccess access : {ArchiveAccess::Write, ArchiveAccess::Read}) {
            // A regression would hang here: a writer's end opened later lets it go.
            const OpenedArchive opened = openResultsArchive(archivePath, access);
            EXPECT_FALSE(opened.archive);
            EXPECT_EQ(archiveErrorText(opened.error, archivePath),
                      QStringLiteral("The archive %1 cannot be used: %2, not a regular file; it was left as it is.")
                          .arg(archivePath, what));
        }
    }
}

// What the program makes for the archive is its user's alone, under the usual umask.
TEST_F(SqliteArchiveTest, TheFoldersAndFilesMadeForTheArchiveAreTheUsersAlone)
{
    const Umask usual(022);
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString folder = data + QStringLiteral("/zepak");
    const QString archivePath = folder + QStringLiteral("/archive.sqlite");
    OpenedArchive opened = openResultsArchive(archivePath, ArchiveAccess::Write, true);
    ASSERT_TRUE(opened.archive) << archiveErrorText(opened.error, archivePath).toStdString();
    ASSERT_FALSE(opened.archive->store(identityFor("A"), contentOf(variantSet(3, 1), std::nullopt)).error);
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    for (const QString& file :
         {archivePath, archivePath + QStringLiteral("-wal"), archivePath + QStringLiteral("-shm")})
        EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();

    QueuedUpload upload;
    upload.archive = archivePath.toStdString();
    upload.identity = identityFor("A");
    upload.set = variantSet(3, 2);
    QString error;
    const QString queue = folder + QStringLiteral("/archive-queue");
    const std::optional<QString> entry = enqueueUpload(queue, upload, error);
    ASSERT_TRUE(entry) << error.toStdString();
    EXPECT_EQ(modeOf(queue), 0700u);
    EXPECT_EQ(modeOf(*entry), 0600u);
    // An archive that was there before keeps its mode.
    const QString shared = dir.filePath(QStringLiteral("shared.sqlite"));
    writeFile(shared, {});
    ASSERT_EQ(modeOf(shared), 0644u);
    ASSERT_TRUE(openForWriting(shared));
    EXPECT_EQ(modeOf(shared), 0644u);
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
    const SmallDisk disk(mountPoint);
    if (!disk.mounted())
        GTEST_SKIP() << SmallDisk::why();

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

// A queue entry whose write fails half-way is not left behind, half or whole.
TEST_F(SqliteArchiveTest, AQueueEntryIsWrittenWholeOrNotAtAll)
{
    const QString queue = dir.filePath(QStringLiteral("queue"));
    QueuedUpload upload;
    upload.archive = path.toStdString();
    upload.identity = identityFor("A");
    upload.set = variantSet(100, 3);   // some 25 kB
    QString error;
    {
        const FileSizeLimit full(4096);
        EXPECT_FALSE(enqueueUpload(queue, upload, error));
    }
    EXPECT_NE(error, QString());
    EXPECT_EQ(QDir(queue).entryList(QDir::Files | QDir::Hidden), QStringList());
    const std::optional<QString> entry = enqueueUpload(queue, upload, error);
    ASSERT_TRUE(entry) << error.toStdString();
    EXPECT_EQ(queuedUploadsFor(queue, path), QStringList{*entry});
}

// Even reading writes beside the file (the log's index): on a full disk that
// fails, and the user is told the disk is full, not sent after a failing disk.
TEST_F(SqliteArchiveTest, ReadingOnAFullDiskSaysTheDiskIsFull)
{
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    const SmallDisk disk(mountPoint);
    if (!disk.mounted())
        GTEST_SKIP() << SmallDisk::why();
    const QString small = mountPoint + QStringLiteral("/archive.sqlite");
    {
        auto archive = openForWriting(small);
        ASSERT_TRUE(archive);
        ASSERT_FALSE(archive->store(identityFor("A"), contentOf(variantSet(100, 1), std::nullopt)).error);
    }
    ASSERT_FALSE(QFile::exists(small + QStringLiteral("-shm")));
    disk.fill();
    OpenedArchive opened = openResultsArchive(small, ArchiveAccess::Read);
    ArchiveError error = opened.error;
    if (opened.archive)
        error = opened.archive->uploadCount({}).error;
    EXPECT_EQ(error.failure, ArchiveFailure::DiskFull);
    const QString text = archiveErrorText(error, small);
    EXPECT_NE(text.indexOf(QStringLiteral("the disk is full")), -1) << text.toStdString();
    EXPECT_EQ(text.indexOf(QStringLiteral("I/O")), -1) << text.toStdString();
}

}   // namespace
