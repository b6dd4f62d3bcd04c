// What only the archive on a PostgreSQL server does, against the test run's
// own server: each way a connection fails says why, connections are read as
// libpq reads them, several stations write at once, and the server going away
// in the middle of an upload loses nothing and stores nothing twice.

#include "app/window_archive.h"
#include "app/zepa_dlg.h"
#include "archive_fixture.h"
#include "archive_service/background_archive.h"
#include "archive_store/archive_queue.h"
#include "archive_store/server_connection.h"
#include "archive_window/archive_window.h"
#include "archive_window/test_table_model.h"
#include "archive_window/upload_table_model.h"
#include "cli_run.h"
#include "files/result_file.h"
#include "pg_test_server.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace zepa;
using namespace zepa::test;

class PostgresArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PgTestServer::instance())
            GTEST_SKIP() << "no PostgreSQL test server: run through ctest, whose fixture starts one";
        database = server().createDatabase();
        location = server().uri(database);
    }
    void TearDown() override
    {
        // A test that stopped the server leaves it running for the next.
        if (stopped)
            server().resume();
    }

    static const PgTestServer& server() { return *PgTestServer::instance(); }
    std::string sql(const QString& statement) const { return server().psql(database, statement); }

    QString resultFile(const QString& name, const ResultSet& set) { return writeResultFileIn(dir, name, set); }

    // Another session holds the uploads table until the server goes, so that
    // an upload stops in the middle of its transaction.
    std::unique_ptr<QProcess> holdUploadsTable() const
    {
        auto holder = std::make_unique<QProcess>();
        holder->start(server().psqlProgram(),
                      {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), server().socketFolder(),
                       QStringLiteral("-p"), server().port(), QStringLiteral("-U"), QStringLiteral("zepa"),
                       QStringLiteral("-d"), database, QStringLiteral("-c"),
                       QStringLiteral("BEGIN; LOCK TABLE uploads; SELECT pg_sleep(60)")});
        holder->waitForStarted();
        // Held once the server lists the lock.
        for (int i = 0; i < 200; ++i) {
            if (sql(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation"
                                   " WHERE c.relname = 'uploads' AND l.mode = 'AccessExclusiveLock' AND l.granted"))
                == "1")
                break;
            QThread::msleep(50);
        }
        return holder;
    }

    // Waits until an upload of this archive is blocked by the lock.
    void waitForBlockedUpload() const
    {
        for (int i = 0; i < 200; ++i) {
            if (sql(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                                   " AND wait_event_type = 'Lock'"))
                == "1")
                return;
            QThread::msleep(50);
        }
        ADD_FAILURE() << "no upload waited for the lock";
    }

    QTemporaryDir dir;
    QString database;
    QString location;
    bool stopped = false;
};

TEST_F(PostgresArchive, EachWayAConnectionFailsSaysWhy)
{
    struct Case {
        const char* name;
        QString connection;
        ArchiveFailure failure;
        const char* words;
    };
    const Case cases[] = {
        {"refused password", server().uri(database, QStringLiteral("intruder")), ArchiveFailure::LoginRefused,
         "refused the login"},
        {"missing database", server().uri(QStringLiteral("no_such_database")), ArchiveFailure::DatabaseMissing,
         "no such database"},
        // (over a socket libpq asks for no TLS at all)
        {"TLS required, server without",
         QStringLiteral("postgresql://zepa@127.0.0.1:%1/%2?sslmode=require").arg(server().port(), database),
         ArchiveFailure::TlsFailed, "TLS"},
        {"unknown host", QStringLiteral("postgresql://zepa@no-such-host.invalid/zepa?connect_timeout=3"),
         ArchiveFailure::UnknownHost, "host name is unknown"},
        {"nobody listening on the socket", QStringLiteral("postgresql:///zepa?host=/nonexistent&port=1"),
         ArchiveFailure::ServerUnreachable, "does not answer"},
        {"nobody listening on the port", QStringLiteral("postgresql://zepa@127.0.0.1:1/zepa"),
         ArchiveFailure::ServerUnreachable, "does not answer"},
        {"password in the connection", QStringLiteral("postgresql://zepa:s3cret@localhost/zepa"),
         ArchiveFailure::BadConnection, "~/.pgpass"},
        {"password among keywords", QStringLiteral("host=localhost password='s3cret word'"),
         ArchiveFailure::BadConnection, "~/.pgpass"},
        {"not a connection libpq reads", QStringLiteral("postgresql://[::1/zepa"), ArchiveFailure::BadConnection,
         "cannot be used"},
    };
    for (const Case& c : cases) {
        for (const ArchiveAccess access : {ArchiveAccess::Write, ArchiveAccess::Read}) {
            const OpenedArchive opened = openResultsArchive(c.connection, access);
            EXPECT_FALSE(opened.archive) << c.name;
            EXPECT_EQ(opened.error.failure, c.failure) << c.name << ": " << opened.error.detail.toStdString();
            const QString text = archiveErrorText(opened.error, c.connection);
            EXPECT_NE(text.indexOf(QLatin1String(c.words)), -1) << c.name << ": " << text.toStdString();
            // No password is ever shown: not ours, not the role's, not one given.
            for (const char* secret : {"s3cret", "its-own-password", "not-its-password"})
                EXPECT_EQ(text.indexOf(QLatin1String(secret)), -1) << c.name << ": " << text.toStdString();
        }
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")), "0");
}

// Values with quotes and blanks, in the keyword form, as a URI and through a
// service file: each reaches the same database.
TEST_F(PostgresArchive, ConnectionsAreReadAsLibpqReadsThem)
{
    const QString name = QStringLiteral("qa 'line' %1").arg(getpid());
    ASSERT_EQ(server().psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name)), "");
    const QString uriName = QString::fromLatin1(QUrl::toPercentEncoding(name));
    const QString socket = server().socketFolder();
    const QString port = server().port();
    const QString serviceFile = dir.filePath(QStringLiteral("pg_service.conf"));
    writeFile(serviceFile,
              QStringLiteral("[zepa test]\nhost=%1\nport=%2\nuser=zepa\ndbname=%3\n").arg(socket, port, name).toUtf8());
    qputenv("PGSERVICEFILE", serviceFile.toUtf8());
    const QString connections[] = {
        QStringLiteral("host='%1' port=%2 user=zepa dbname='qa \\'line\\' %3' application_name='bench \"3\" north'")
            .arg(socket, port)
            .arg(getpid()),
        QStringLiteral("postgresql:///%1?host=%2&port=%3&user=zepa&application_name=bench%203")
            .arg(uriName, QString::fromLatin1(QUrl::toPercentEncoding(socket)), port),
        QStringLiteral("service='zepa test'"),
    };
    int variant = 0;
    for (const QString& connection : connections) {
        auto archive = openForWriting(connection);
        ASSERT_TRUE(archive) << connection.toStdString();
        const StoreOutcome stored = archive->store(identityFor("A"), contentOf(variantSet(3, ++variant), std::nullopt));
        EXPECT_FALSE(stored.error) << archiveErrorText(stored.error, connection).toStdString();
    }
    qunsetenv("PGSERVICEFILE");
    EXPECT_EQ(server().psql(name, QStringLiteral("SELECT count(*) FROM uploads")), "3");
}

// Started together, as several stations would: each prints its own line.
std::vector<CliRun> runTogether(const std::vector<QStringList>& argsOfEach)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& args : argsOfEach) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(builtZepaCli(), args);
    }
    std::vector<CliRun> runs;
    for (auto& process : processes) {
        CliRun run;
        if (process->waitForFinished(60000) && process->exitStatus() == QProcess::NormalExit)
            run.status = process->exitCode();
        run.out = process->readAllStandardOutput().toStdString();
        run.err = process->readAllStandardError().toStdString();
        runs.push_back(run);
    }
    return runs;
}

// Eight stations meet an empty database at once: the schema is made once, and
// the same upload is stored once.
TEST_F(PostgresArchive, EightStationsImportingTheSameUploadStoreItOnce)
{
    const QString file = resultFile(QStringLiteral("same.tsi"), variantSet(100, 1));
    const std::vector<CliRun> runs = runTogether(std::vector<QStringList>(
        8, {QStringLiteral("archive"), QStringLiteral("import"), file, QStringLiteral("--archive"), location}));
    std::set<std::string> ids;
    int imported = 0;
    for (const CliRun& run : runs) {
        EXPECT_EQ(run.status, 0) << run.err;
        const bool isImported = run.out.rfind("imported ", 0) == 0;
        EXPECT_TRUE(isImported || run.out.rfind("already archived as ", 0) == 0) << run.out << run.err;
        imported += isImported;
        ids.insert(run.out.substr(run.out.rfind(' ') + 1));
    }
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(ids.size(), 1u);   // all name the one upload
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*), sum(test_count) FROM uploads")), "1|100");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tests")), "100");
}

TEST_F(PostgresArchive, EightStationsImportingDifferentUploadsStoreEight)
{
    std::vector<QStringList> args;
    for (int i = 0; i < 8; ++i)
        args.push_back({QStringLiteral("archive"), QStringLiteral("import"),
                        resultFile(QStringLiteral("d%1.tsi").arg(i), variantSet(100, i)), QStringLiteral("--archive"),
                        location, QStringLiteral("--station"), QStringLiteral("bench-%1").arg(i)});
    std::set<std::string> lines;
    for (const CliRun& run : runTogether(args)) {
        EXPECT_EQ(run.status, 0) << run.err;
        lines.insert(run.out);
    }
    EXPECT_EQ(lines.size(), 8u);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*), count(DISTINCT station) FROM uploads")), "8|8");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tests")), "800");
}

// The server stops while an upload waits in its transaction: the upload stays
// in the local queue, and once the server is back it is stored, once.
TEST_F(PostgresArchive, AnUploadCutOffByTheServerStoppingWaitsInTheQueueAndGoesInOnce)
{
    {
        ASSERT_TRUE(openForWriting(location));
    }
    const QString queue = dir.filePath(QStringLiteral("queue"));
    BackgroundArchive archive({location, false}, queue);
    QObject asker;
    std::vector<ArchiveReport> reports;
    QSignalSpy drains(&archive, &BackgroundArchive::queueDrained);

    auto holder = holdUploadsTable();
    QueuedUpload upload;
    upload.identity = identityFor("WO-4711");
    upload.set = variantSet(100, 5);
    archive.archive(&asker, upload, [&](const ArchiveReport& report) { reports.push_back(report); });
    waitForBlockedUpload();
    stopped = server().stop(QStringLiteral("fast"));
    ASSERT_TRUE(stopped);
    holder->waitForFinished(10000);

    // The report comes through this thread's event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }, 20000));
    const ArchiveReport report = reports.front();
    EXPECT_FALSE(report.stored);
    EXPECT_EQ(report.error.failure, ArchiveFailure::ServerUnreachable) << report.error.detail.toStdString();
    EXPECT_EQ(report.waiting, 1);
    EXPECT_EQ(queuedUploadsFor(queue, location).size(), 1);

    // Still away: the queue keeps it.
    archive.drainQueue();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drains.count() == 1; }, 20000));
    EXPECT_EQ(drains.takeFirst().at(3).value<ArchiveFailure>(), ArchiveFailure::ServerUnreachable);

    ASSERT_TRUE(server().resume());
    stopped = false;
    archive.drainQueue();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drains.count() == 1; }, 20000));
    const QList<QVariant> drained = drains.takeFirst();
    EXPECT_EQ(drained.at(0).toInt(), 1) << drained.at(2).toString().toStdString();
    EXPECT_EQ(drained.at(1).toInt(), 0);
    archive.drainQueue();
    archive.waitForIdle();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*), sum(test_count) FROM uploads")), "1|100");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tests")), "100");
}

// Killed outright during an upload's transaction: after recovery nothing of
// it is there, no test without its upload, and the same upload goes in whole.
TEST_F(PostgresArchive, AServerKilledDuringAnUploadKeepsNoHalfUpload)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    ASSERT_FALSE(archive->store(identityFor("A"), contentOf(variantSet(100, 1), std::nullopt)).error);
    auto holder = holdUploadsTable();
    StoreOutcome cutOff;
    const UploadContent content = contentOf(variantSet(100, 2), std::nullopt);
    std::unique_ptr<QThread> writer(QThread::create([&] {
        // A connection of its own, on its own thread.
        auto other = openResultsArchive(location, ArchiveAccess::Write);
        if (other.archive)
            cutOff = other.archive->store(identityFor("A"), content);
        else
            cutOff.error = other.error;
    }));
    writer->start();
    waitForBlockedUpload();
    stopped = server().stop(QStringLiteral("immediate"));
    ASSERT_TRUE(stopped);
    writer->wait();
    holder->waitForFinished(10000);
    EXPECT_EQ(cutOff.error.failure, ArchiveFailure::ServerUnreachable);

    // The old connection went with the server: its next use says so.
    EXPECT_EQ(archive->uploadCount({}).error.failure, ArchiveFailure::ServerUnreachable);
    ASSERT_TRUE(server().resume());
    stopped = false;
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads")), "1");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tests WHERE upload_id NOT IN (SELECT id FROM uploads)")), "0");
    archive = openForWriting(location);
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->store(identityFor("A"), content).error);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*), sum(test_count) FROM uploads")), "2|200");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tests")), "200");
}

// The window while the server is away: the status bar counts the uploads
// waiting, and once the server answers they go in, oldest first, each once.
TEST_F(PostgresArchive, TheWindowCountsWhatWaitsForTheServerAndSendsItWhenItAnswers)
{
    {
        ASSERT_TRUE(openForWriting(location));
    }
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("ZEPA_ARCHIVE", location.toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    QSettings().clear();
    stopped = server().stop(QStringLiteral("fast"));
    ASSERT_TRUE(stopped);
    {
        CZepaDlg window;
        window.windowArchive().setRetryInterval(300);
        const auto summary = [&] { return window.findChild<QLabel*>(QStringLiteral("archiveSummary"))->text(); };
        window.windowArchive().setLot(QStringLiteral("first"));
        window.windowArchive().archiveUpload(variantSet(5, 1), ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return summary().startsWith(QStringLiteral("Archive server unreachable")); }, 20000));
        EXPECT_EQ(summary(), QStringLiteral("Archive server unreachable: 1 upload waiting"));
        window.windowArchive().setLot(QStringLiteral("second"));
        window.windowArchive().archiveUpload(variantSet(5, 2), ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return summary() == QStringLiteral("Archive server unreachable: 2 uploads waiting"); }, 20000))
            << summary().toStdString();
        if (const QString shot = qEnvironmentVariable("ZEPA_SCREENSHOT_DIR"); !shot.isEmpty()) {
            window.show();
            QApplication::processEvents();
            window.grab().save(QDir(shot).filePath(QStringLiteral("archive-unreachable.png")));
        }

        ASSERT_TRUE(server().resume());
        stopped = false;
        EXPECT_TRUE(QTest::qWaitFor([&] { return summary() == QStringLiteral("Archived 2 waiting uploads"); }, 20000))
            << summary().toStdString();
        window.windowArchive().background().waitForIdle();
    }
    qunsetenv("ZEPA_ARCHIVE");
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(lot, ',' ORDER BY id) FROM uploads")), "first,second");
}

// Serials scanned while the server is away wait in the queue, shown so in
// their cells, the editor going on from test to test; the window keeps its
// width; once the server answers they are stored in the order scanned.
TEST_F(PostgresArchive, SerialsScannedWhileTheServerIsAwayWaitAndGoInWhenItAnswers)
{
    auto writer = openForWriting(location);
    ASSERT_TRUE(writer);
    ASSERT_FALSE(writer->store(identityFor("A"), contentOf(variantSet(3, 1), std::nullopt)).error);
    writer.reset();
    const QString queue = dir.filePath(QStringLiteral("queue"));
    BackgroundArchive archive({location, false}, queue);
    ArchiveWindow window(archive);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const TestTableModel& tests = window.testModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tests.rowCount() == 3; }, 20000));
    const int width = window.width();
    stopped = server().stop(QStringLiteral("fast"));
    ASSERT_TRUE(stopped);
    window.testView().setFocus();
    window.testView().setCurrentIndex(tests.index(0, TestTableModel::Serial));
    const auto serialShown = [&](int row) { return tests.index(row, TestTableModel::Serial).data().toString(); };
    for (const char* serial : {"PGSN1", "PGSN2"}) {
        for (const char c : std::string(serial))
            QTest::keyClick(QApplication::focusWidget(), c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return serialShown(0) == QStringLiteral("PGSN1 (waiting)")
                   && serialShown(1) == QStringLiteral("PGSN2 (waiting)");
        },
        20000))
        << serialShown(0).toStdString() << " " << serialShown(1).toStdString();
    EXPECT_EQ(window.testView().currentIndex().row(), 2);
    EXPECT_EQ(window.width(), width);
    EXPECT_EQ(QDir(queue).entryList({QStringLiteral("*.serial")}, QDir::Files).size(), 2);

    ASSERT_TRUE(server().resume());
    stopped = false;
    archive.drainQueue();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return serialShown(0) == QStringLiteral("PGSN1") && serialShown(1) == QStringLiteral("PGSN2"); }, 20000));
    archive.waitForIdle();
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(serial, ',' ORDER BY slot) FROM tests WHERE serial IS NOT NULL")),
              "PGSN1,PGSN2");
    EXPECT_TRUE(QDir(queue).entryList({QStringLiteral("*.serial")}, QDir::Files).isEmpty());
}

// Another station's upload appears in a shown archive window by itself.
TEST_F(PostgresArchive, TheArchiveWindowShowsOtherStationsUploadsByItself)
{
    auto other = openForWriting(location);
    ASSERT_TRUE(other);
    ASSERT_FALSE(other->store(identityFor("A"), contentOf(variantSet(3, 1), std::nullopt)).error);
    BackgroundArchive archive({location, false}, dir.filePath(QStringLiteral("queue")));
    ArchiveWindow window(archive);
    window.setAutoRefreshInterval(200);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.model().rowCount() == 1; }, 20000));
    ASSERT_FALSE(other->store(identityFor("B", 1797239999), contentOf(variantSet(3, 2), std::nullopt)).error);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.model().rowCount() == 2; }, 20000));
    EXPECT_EQ(window.model().upload(0).lot, QStringLiteral("B"));
}

TEST(ServerConnection, PasswordsAreMaskedAndValuesQuotedForTheDriver)
{
    const std::pair<const char*, const char*> masked[] = {
        {"postgresql://qa:s3cret@db/zepa", "postgresql://qa:***@db/zepa"},
        {"postgres://qa@db/zepa?password=s3cret&sslmode=verify-full",
         "postgres://qa@db/zepa?password=***&sslmode=verify-full"},
        {"host=db password='s3 \\'cret' dbname=zepa", "host=db password='***' dbname=zepa"},
        {"service=zepa", "service=zepa"},
    };
    for (const auto& [given, shown] : masked)
        EXPECT_EQ(maskedConnection(QString::fromUtf8(given)).toStdString(), shown);

    const ServerConnection parsed = parseServerConnection(QStringLiteral("dbname='it\\'s here' connect_timeout=2"));
    ASSERT_TRUE(parsed.problem.isEmpty()) << parsed.problem.toStdString();
    // In libpq's order of keywords.
    EXPECT_TRUE(driverConnectOptions(parsed).startsWith(QStringLiteral("connect_timeout='2' dbname='it\\'s here'")));
    // Without one, a station waits a bounded time.
    EXPECT_TRUE(
        driverConnectOptions(parseServerConnection(QStringLiteral("service=zepa")))
            .startsWith(QStringLiteral("service='zepa' connect_timeout='%1'").arg(kServerConnectTimeoutSeconds)));
    EXPECT_FALSE(parseServerConnection(QStringLiteral("application_name='a;b'")).problem.isEmpty());
}

// Someone else's tables under our names: refused, and nothing is added.
TEST_F(PostgresArchive, ADatabaseWithOtherTablesOfOurNamesIsRefused)
{
    ASSERT_EQ(sql(QStringLiteral("CREATE TABLE uploads (name TEXT)")), "");
    for (const ArchiveAccess access : {ArchiveAccess::Write, ArchiveAccess::Read})
        EXPECT_EQ(openResultsArchive(location, access).error.failure, ArchiveFailure::NotAnArchive);
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(tablename, ',') FROM pg_tables WHERE schemaname = 'public'")),
              "uploads");
}

}   // namespace
