// The archive server as it fails in the field, against the test run's own
// server: connections written wrong (no message shows a password held in one,
// and `Host=...` is not taken for a file name), waits that end (a locked table,
// a frozen server, a listener that never answers), the server going away in
// the middle of an import, the server's notices, and a role that may only read.

#include "archive/archive_location.h"
#include "archive_fixture.h"
#include "archive_store/archive_schema.h"
#include "archive_store/server_connection.h"
#include "archive_store/station_identity.h"
#include "cli_run.h"
#include "files/result_file.h"
#include "pg_test_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace zepa;
using namespace zepa::test;

// A password whose two halves are each looked for in every message.
const char* const kHalves[] = {"Zq7", "Secr3t"};

// The passwords as people write them: plain, with blanks, quotes, URI
// delimiters, and percent signs that are and are not valid encodings.
const QString kPasswords[] = {
    QStringLiteral("Zq7Secr3t"),    QStringLiteral("Zq7 Secr3t"),   QStringLiteral("Zq7'Secr3t"),
    QStringLiteral("Zq7\"Secr3t"),  QStringLiteral("Zq7\\Secr3t"),  QStringLiteral("Zq7@Secr3t"),
    QStringLiteral("Zq7/Secr3t"),   QStringLiteral("Zq7?Secr3t"),   QStringLiteral("Zq7#Secr3t"),
    QStringLiteral("Zq7:Secr3t"),   QStringLiteral("Zq7&Secr3t"),   QStringLiteral("Zq7=Secr3t"),
    QStringLiteral("Zq7%zzSecr3t"), QStringLiteral("Zq7%00Secr3t"), QStringLiteral("Zq7%41Secr3t"),
    QStringLiteral("Zq7Secr3t%"),   QStringLiteral("Zq7%4"),        QStringLiteral("Zq7;Secr3t"),
};

// Connections holding the password P, most of them such that libpq cannot read them.
std::vector<QString> connectionsHolding(const QString& password)
{
    const QString schemes[] = {QStringLiteral("postgresql://"), QStringLiteral("postgres://"),
                               QStringLiteral("POSTGRESQL://"), QStringLiteral("PostgreS://"),
                               QStringLiteral("  postgresql://")};
    const QString uriTails[] = {
        QStringLiteral("zepa:{P}@[::1/z1"),
        QStringLiteral("zepa:{P}@h/z"),
        QStringLiteral(":{P}@h"),
        QStringLiteral("zepa:{P}@"),
        QStringLiteral("zepa:{P}@h:99x/db?x"),
        QStringLiteral("zepa:{P}@[]/db"),
        QStringLiteral("zepa:{P}@h/db?sslmode"),
        QStringLiteral("zepa:{P}@h/db?a=b=c"),
        QStringLiteral("h/z?password={P}"),
        QStringLiteral("h/z?password={P}%zz"),
        QStringLiteral("h/z?PASSWORD={P}&sslmode=require"),
        QStringLiteral("h/z?pass%77ord={P}"),
        QStringLiteral("zepa:{P}%zz@h/z"),
        QStringLiteral("zepa:{P}%00@h/z"),
        QStringLiteral("zepa:{P}%4@h/z"),
        QStringLiteral("zepa:{P}@h/d b"),
        QStringLiteral("zepa:{P}@h/z?password={P}"),
        QStringLiteral("zepa:{P}@h/z?application_name=a;b"),
    };
    const QString keywordForms[] = {
        QStringLiteral("password={P} host=x"),           QStringLiteral("PASSWORD={P} host=x"),
        QStringLiteral("host=x Password = '{P}'"),       QStringLiteral("host=x password='{P}"),
        QStringLiteral("host=x password={P} extra"),     QStringLiteral("host='x password={P}"),
        QStringLiteral("Host=x password={P}"),           QStringLiteral("host=x password = {P}"),
        QStringLiteral("password='{P}' Host=x"),         QStringLiteral("host=x dbname=y password={P}'"),
        QStringLiteral("service=zepa password=\"{P}\""), QStringLiteral("host=x password={P} dbname='y"),
    };
    std::vector<QString> connections;
    for (const QString& scheme : schemes)
        for (const QString& tail : uriTails)
            connections.push_back(scheme + QString(tail).replace(QStringLiteral("{P}"), password));
    for (const QString& form : keywordForms)
        connections.push_back(QString(form).replace(QStringLiteral("{P}"), password));
    return connections;
}

std::vector<QString> allConnectionsHoldingPasswords()
{
    std::vector<QString> all;
    for (const QString& password : kPasswords)
        for (const QString& connection : connectionsHolding(password))
            all.push_back(connection);
    return all;
}

::testing::AssertionResult showsNoPassword(const std::string& text)
{
    for (const char* half : kHalves)
        if (text.find(half) != std::string::npos)
            return ::testing::AssertionFailure() << "shows \"" << half << "\": " << text;
    return ::testing::AssertionSuccess();
}

struct TimedRun {
    CliRun run;
    double seconds = 0;
};

// zepa-cli runs started together in `folder`, each ended within `limitMs` or killed.
std::vector<TimedRun> runTogether(const std::vector<QStringList>& argsOfEach, const QString& folder,
                                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                                  int limitMs = 120000)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer clock;
    clock.start();
    for (const QStringList& args : argsOfEach) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setWorkingDirectory(folder);
        processes.back()->setProcessEnvironment(environment);
        processes.back()->start(builtZepaCli(), args);
    }
    std::vector<TimedRun> runs(processes.size());
    std::vector<bool> done(processes.size(), false);
    for (std::size_t left = processes.size(); left > 0;) {
        for (std::size_t i = 0; i < processes.size(); ++i) {
            if (done[i] || !(processes[i]->waitForFinished(10) || clock.elapsed() > limitMs))
                continue;
            if (processes[i]->state() != QProcess::NotRunning) {
                processes[i]->kill();
                processes[i]->waitForFinished();
                runs[i].run.err = "zepa-cli did not end";
            } else if (processes[i]->exitStatus() == QProcess::NormalExit) {
                runs[i].run.status = processes[i]->exitCode();
            }
            runs[i].seconds = double(clock.elapsed()) / 1000;
            runs[i].run.out += processes[i]->readAllStandardOutput().toStdString();
            runs[i].run.err += processes[i]->readAllStandardError().toStdString();
            done[i] = true;
            --left;
        }
    }
    return runs;
}

// The messages a user may be shown for a connection, by the library.
std::vector<QString> libraryMessagesFor(const QString& connection)
{
    std::vector<QString> messages{archiveDisplayName(connection), maskedConnection(connection)};
    for (const ArchiveAccess access : {ArchiveAccess::Write, ArchiveAccess::Read})
        messages.push_back(archiveErrorText(openResultsArchive(connection, access).error, connection));
    StationIdentity identity;
    identity.archiveLocation = connection;
    messages.push_back(stationIdentityProblem(identity).value_or(QString()));
    return messages;
}

// Over every form generated: no message of the library and none zepa-cli prints
// shows any part of the password, and none of them reaches for a server.
TEST(ServerConnectionText, NoMessageShowsAPasswordHeldInAConnection)
{
    const std::vector<QString> connections = allConnectionsHoldingPasswords();
    ASSERT_GT(connections.size(), 600u);
    for (const QString& connection : connections) {
        SCOPED_TRACE(connection.toStdString());
        ASSERT_TRUE(isServerConnection(connection.toStdString()));
        // Refused before any connection is tried.
        ASSERT_FALSE(parseServerConnection(connection).problem.isEmpty());
        EXPECT_EQ(openResultsArchive(connection, ArchiveAccess::Read).error.failure, ArchiveFailure::BadConnection);
        for (const QString& message : libraryMessagesFor(connection))
            EXPECT_TRUE(showsNoPassword(message.toStdString()));
    }

    // zepa-cli itself, on a sample of them.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lot.tsi"));
    writeFile(file, QByteArray::fromStdString(writeResultFile(variantSet(3, 1))));
    std::vector<QStringList> runs;
    for (std::size_t i = 0; i < connections.size(); i += 15) {
        runs.push_back(
            {QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--archive"), connections[i]});
        runs.push_back(
            {QStringLiteral("archive"), QStringLiteral("import"), file, QStringLiteral("--archive"), connections[i]});
    }
    for (std::size_t first = 0; first < runs.size(); first += 24) {
        const std::vector<QStringList> batch(runs.begin() + std::ptrdiff_t(first),
                                             runs.begin() + std::ptrdiff_t(std::min(first + 24, runs.size())));
        const std::vector<TimedRun> done = runTogether(batch, dir.path());
        for (std::size_t i = 0; i < done.size(); ++i) {
            SCOPED_TRACE(batch[i].join(QLatin1Char(' ')).toStdString());
            EXPECT_EQ(done[i].run.status, 1) << done[i].run.err;
            EXPECT_NE(done[i].run.err.find("cannot be used"), std::string::npos) << done[i].run.err;
            EXPECT_TRUE(showsNoPassword(done[i].run.out + done[i].run.err));
        }
    }
    // Nothing was taken for a file name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("lot.tsi")});
}

TEST(ServerConnectionText, EachFormOfAPasswordIsMasked)
{
    const std::pair<const char*, const char*> masked[] = {
        {"postgresql://qa:s3cret@db/zepa", "postgresql://qa:***@db/zepa"},
        {"POSTGRESQL://qa:s3cret@db/zepa", "POSTGRESQL://qa:***@db/zepa"},
        {"postgresql://qa:s3/c@et@db/zepa", "postgresql://qa:***@db/zepa"},
        {"postgres://qa@db/zepa?password=s3cret&sslmode=verify-full",
         "postgres://qa@db/zepa?password=***&sslmode=verify-full"},
        {"postgres://qa@db/zepa?PassWord=s3cret", "postgres://qa@db/zepa?PassWord=***"},
        {"host=db password='s3 \\'cret' dbname=zepa", "host=db password='***' dbname=zepa"},
        {"host=db PASSWORD = s3 cret dbname=zepa", "host=db PASSWORD = *** dbname=zepa"},
        {"host=db password='s3 cret", "host=db password='***"},
        {"service=zepa", "service=zepa"},
        {"postgresql://db:5432/zepa?user=qa@corp", "postgresql://db:5432/zepa?user=qa@corp"},
    };
    for (const auto& [given, shown] : masked)
        EXPECT_EQ(maskedConnection(QString::fromUtf8(given)).toStdString(), shown);
    // libpq's words quote the piece they stopped at.
    EXPECT_EQ(withoutPasswords(QStringLiteral("invalid percent-encoded token: \"s3%zz\""),
                               QStringLiteral("postgresql://qa:s3%zz@db"))
                  .toStdString(),
              "invalid percent-encoded token: \"***\"");
    EXPECT_EQ(withoutPasswords(QStringLiteral("missing \"=\" after \"cret\" in connection info string"),
                               QStringLiteral("host=db password=s3 cret"))
                  .toStdString(),
              "missing \"=\" after \"***\" in connection info string");
}

TEST(ServerConnectionText, EveryWaitIsBoundedAndTheUsersBoundsAreKept)
{
    const auto optionsOf = [](const char* connection) {
        return driverConnectOptions(parseServerConnection(QString::fromUtf8(connection))).toStdString();
    };
    EXPECT_EQ(optionsOf("service=zepa"),
              "service='zepa' connect_timeout='5' keepalives_idle='10' "
              "keepalives_interval='5' keepalives_count='3' tcp_user_timeout='20000'");
    // For ever, or longer than the longest, is the longest.
    for (const char* connection : {"service=zepa connect_timeout=0", "service=zepa connect_timeout=100000",
                                   "postgresql:///zepa?connect_timeout=-1"})
        EXPECT_NE(optionsOf(connection).find("connect_timeout='15'"), std::string::npos) << connection;
    EXPECT_NE(optionsOf("service=zepa connect_timeout=' 9 '").find("connect_timeout='9'"), std::string::npos);
    EXPECT_FALSE(parseServerConnection(QStringLiteral("service=zepa connect_timeout=soon")).problem.isEmpty());
    // The user's own bounds stand.
    EXPECT_EQ(optionsOf("service=zepa keepalives_idle=60 keepalives_interval=1 keepalives_count=9 "
                        "tcp_user_timeout=1000"),
              "service='zepa' keepalives_idle='60' keepalives_interval='1' keepalives_count='9' "
              "tcp_user_timeout='1000' connect_timeout='5'");
}

class ArchiveServerFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PgTestServer::instance())
            GTEST_SKIP() << "no PostgreSQL test server: run through ctest, whose fixture starts one";
        ASSERT_TRUE(dir.isValid());
        database = server().createDatabase();
        location = server().uri(database);
    }
    void TearDown() override
    {
        // Whatever failed, the next test finds the server running.
        if (frozen)
            server().thaw();
        if (stopped)
            server().resume();
    }

    static const PgTestServer& server() { return *PgTestServer::instance(); }
    std::string sql(const QString& statement) const { return server().psql(database, statement); }

    QString resultFile(const QString& name, const ResultSet& set) { return writeResultFileIn(dir, name, set); }

    // psql running `statement` on this database until it is killed.
    std::unique_ptr<QProcess> psqlSession(const QString& statement) const
    {
        auto session = std::make_unique<QProcess>();
        session->start(server().psqlProgram(),
                       {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), server().socketFolder(),
                        QStringLiteral("-p"), server().port(), QStringLiteral("-U"), QStringLiteral("zepa"),
                        QStringLiteral("-d"), database, QStringLiteral("-c"), statement});
        session->waitForStarted();
        return session;
    }

    // Waits until `query` on this database answers `expected`.
    bool waitFor(const QString& query, const std::string& expected) const
    {
        for (int i = 0; i < 600; ++i) {
            if (sql(query) == expected)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QStringList archiveArgs(const QStringList& args) const
    {
        return QStringList{QStringLiteral("archive")} + args + QStringList{QStringLiteral("--archive"), location};
    }

    QTemporaryDir dir;
    QString database;
    QString location;
    bool frozen = false;
    bool stopped = false;
};

// `Host=...` (libpq's keywords are lower case) is refused as a connection, and
// no file of that name is made; the scheme of a URI is known in any case.
TEST_F(ArchiveServerFaults, AKeywordInUpperCaseIsRefusedAsAConnectionNotMadeAFile)
{
    const QString file = resultFile(QStringLiteral("lot.tsi"), variantSet(3, 1));
    const QString upper =
        QStringLiteral("Host=%1 port=%2 dbname=%3 user=zepa").arg(server().socketFolder(), server().port(), database);
    const QString socket = QString::fromLatin1(QUrl::toPercentEncoding(server().socketFolder()));
    const std::vector<TimedRun> runs = runTogether(
        {{QStringLiteral("archive"), QStringLiteral("import"), file, QStringLiteral("--archive"), upper},
         {QStringLiteral("archive"), QStringLiteral("import"), file, QStringLiteral("--archive"),
          QStringLiteral("  POSTGRESQL:///%1?host=%2&port=%3&user=zepa").arg(database, socket, server().port())}},
        dir.path());
    EXPECT_EQ(runs[0].run.status, 1) << runs[0].run.out;
    EXPECT_EQ(runs[0].run.out, "");
    EXPECT_NE(runs[0].run.err.find("cannot be used: invalid connection option \"Host\""), std::string::npos)
        << runs[0].run.err;
    EXPECT_NE(runs[0].run.err.find("read as a server connection, whose keywords are lower case (host, not Host)"),
              std::string::npos)
        << runs[0].run.err;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("lot.tsi")});
    EXPECT_EQ(runs[1].run.status, 0) << runs[1].run.err;
    EXPECT_EQ(runs[1].run.out, "imported 1\n");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads")), "1");
}

// Another session holds the table: import and list each end at the lock's
// bound (lock_timeout, set for the session) and say the server does not answer.
TEST_F(ArchiveServerFaults, ALockedTableEndsImportAndListInBoundedTime)
{
    ASSERT_TRUE(openForWriting(location));
    const QString file = resultFile(QStringLiteral("lot.tsi"), variantSet(3, 1));
    const auto holder =
        psqlSession(QStringLiteral("BEGIN; LOCK TABLE uploads IN ACCESS EXCLUSIVE MODE;"
                                   " SELECT pg_sleep(120)"));
    ASSERT_TRUE(waitFor(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation"
                                       " WHERE c.relname = 'uploads' AND l.mode = 'AccessExclusiveLock' AND l.granted"),
                        "1"));
    const std::vector<TimedRun> runs =
        runTogether({archiveArgs({QStringLiteral("import"), file}), archiveArgs({QStringLiteral("list")})}, dir.path(),
                    QProcessEnvironment::systemEnvironment(), 60000);
    holder->kill();
    holder->waitForFinished();
    for (const TimedRun& run : runs) {
        EXPECT_EQ(run.run.status, 1) << run.run.out << run.run.err;
        EXPECT_NE(run.run.err.find("does not answer"), std::string::npos) << run.run.err;
        EXPECT_NE(run.run.err.find("lock timeout"), std::string::npos) << run.run.err;
        EXPECT_GE(run.seconds, kServerLockTimeoutSeconds - 1);
        EXPECT_LT(run.seconds, 60);
    }
    EXPECT_EQ(runs[1].run.out, "");   // no header without the rows under it
}

// A server whose processes are all stopped (SIGSTOP) still has its kernel take
// every connection and packet: the station's own bound ends each call, a
// little after the statement timeout, the default one or the connection's own.
TEST_F(ArchiveServerFaults, AFrozenServerEndsEveryCallInBoundedTime)
{
    ASSERT_TRUE(openForWriting(location));
    struct Call {
        QString connection;
        ArchiveError error;
        ArchiveError next;
        double seconds = 0;
        double nextSeconds = 0;
    };
    Call calls[] = {{location + QStringLiteral("&options=-c%20statement_timeout%3D1s")}, {location}};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::unique_ptr<QThread>> threads;
    for (Call& call : calls) {
        threads.emplace_back(QThread::create([&call, &ready, &go] {
            // A connection of its own, on its own thread.
            OpenedArchive opened = openResultsArchive(call.connection, ArchiveAccess::Write);
            ++ready;
            while (!go)
                QThread::msleep(10);
            if (!opened.archive) {
                call.error = opened.error;
                return;
            }
            QElapsedTimer clock;
            clock.start();
            call.error = opened.archive->store(identityFor("F"), contentOf(variantSet(100, 7), std::nullopt)).error;
            call.seconds = double(clock.elapsed()) / 1000;
            clock.restart();
            call.next = opened.archive->uploadCount({}).error;
            call.nextSeconds = double(clock.elapsed()) / 1000;
        }));
        threads.back()->start();
    }
    while (ready < 2)
        QThread::msleep(10);
    frozen = true;   // thawed in every path, also should freezing fail half-way
    const bool froze = server().freeze();
    go = true;
    // Meanwhile a new connection: connect_timeout ends it.
    const std::vector<TimedRun> runs = runTogether({archiveArgs({QStringLiteral("list")})}, dir.path());
    // Calls that never end fail the test, not hang it: thawed, the server answers them.
    for (auto& thread : threads) {
        if (!thread->wait(QDeadlineTimer(90000))) {
            ADD_FAILURE() << "a call to the frozen server did not end";
            frozen = !server().thaw();
            thread->wait();
        }
    }
    frozen = frozen && !server().thaw();
    ASSERT_TRUE(froze);

    for (const Call& call : calls) {
        SCOPED_TRACE(call.connection.toStdString());
        EXPECT_EQ(call.error.failure, ArchiveFailure::ServerUnreachable) << call.error.detail.toStdString();
        EXPECT_NE(archiveErrorText(call.error, call.connection).indexOf(QLatin1String("does not answer")), -1);
        // Once the connection is ended, the next call says so at once.
        EXPECT_EQ(call.next.failure, ArchiveFailure::ServerUnreachable);
        EXPECT_LT(call.nextSeconds, 2);
    }
    EXPECT_GE(calls[0].seconds, 1 + kServerAnswerGraceSeconds - 0.5);
    EXPECT_LT(calls[0].seconds, 15);
    EXPECT_GE(calls[1].seconds, kServerStatementTimeoutSeconds);
    EXPECT_LT(calls[1].seconds, kServerStatementTimeoutSeconds + kServerAnswerGraceSeconds + 20);
    EXPECT_EQ(runs[0].run.status, 1);
    EXPECT_NE(runs[0].run.err.find("does not answer"), std::string::npos) << runs[0].run.err;
    EXPECT_LT(runs[0].seconds, kServerConnectTimeoutSeconds + 20);

    // Thawed, it answers again, and nothing was stored by halves.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads")), "0");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tests")), "0");
}

// A listening socket on 127.0.0.1: one that takes connections and never says
// a word, or one that never even takes them (the kernel completes them).
class SilentListener {
public:
    explicit SilentListener(bool accepting) : socket_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(socket_, 16) != 0
            || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        if (accepting)
            acceptor_ = std::thread([this] {
                for (int connection; (connection = ::accept(socket_, nullptr, nullptr)) >= 0;)
                    taken_.push_back(connection);
            });
    }
    ~SilentListener()
    {
        ::shutdown(socket_, SHUT_RDWR);   // wakes the acceptor
        if (acceptor_.joinable())
            acceptor_.join();
        for (const int connection : taken_)
            ::close(connection);
        ::close(socket_);
    }
    int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<int> taken_;   // the acceptor's only, until it is joined
};

TEST_F(ArchiveServerFaults, AListenerThatNeverAnswersIsAServerThatDoesNotAnswer)
{
    const SilentListener accepting(true);
    const SilentListener notAccepting(false);
    ASSERT_NE(accepting.port(), 0);
    ASSERT_NE(notAccepting.port(), 0);
    const QString file = resultFile(QStringLiteral("lot.tsi"), variantSet(3, 1));
    const auto at = [](const SilentListener& listener, const char* tail) {
        return QStringLiteral("postgresql://zepa@127.0.0.1:%1/zepa%2").arg(listener.port()).arg(QLatin1String(tail));
    };
    const QString connections[] = {
        at(accepting, ""),
        at(notAccepting, ""),
        at(accepting, "?connect_timeout=0"),
        at(notAccepting, "?connect_timeout=100000"),
    };
    std::vector<QStringList> args;
    for (const QString& connection : connections) {
        args.push_back({QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--archive"), connection});
        args.push_back(
            {QStringLiteral("archive"), QStringLiteral("import"), file, QStringLiteral("--archive"), connection});
    }
    const std::vector<TimedRun> runs = runTogether(args, dir.path());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(args[i].join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(runs[i].run.status, 1) << runs[i].run.out;
        EXPECT_NE(runs[i].run.err.find("does not answer"), std::string::npos) << runs[i].run.err;
        EXPECT_EQ(runs[i].run.err.find("could not be used"), std::string::npos) << runs[i].run.err;
        const int bound = i < 4 ? kServerConnectTimeoutSeconds : kServerLongestConnectTimeoutSeconds;
        EXPECT_GE(runs[i].seconds, bound - 1);
        EXPECT_LT(runs[i].seconds, bound + 20);
    }
    EXPECT_EQ(openResultsArchive(connections[0], ArchiveAccess::Write).error.failure,
              ArchiveFailure::ServerUnreachable);
}

// The server stops in the middle of a long import: one message, and how many
// files were not stored; every file said to be imported is there.
TEST_F(ArchiveServerFaults, TheServerGoingAwayMidImportSaysSoOnceWithTheFilesLeft)
{
    constexpr int kFiles = 1500;
    QStringList files;
    for (int i = 0; i < kFiles; ++i)
        files << resultFile(QStringLiteral("d%1.tsi").arg(i, 4, 10, QLatin1Char('0')), variantSet(1, i + 1));
    for (const char* mode : {"fast", "immediate"}) {
        SCOPED_TRACE(mode);
        const QString fresh = server().createDatabase();
        const QString connection = server().uri(fresh);
        QProcess import;
        import.start(builtZepaCli(), QStringList{QStringLiteral("archive"), QStringLiteral("import")} + files
                                         + QStringList{QStringLiteral("--archive"), connection});
        QByteArray out;
        while (out.count('\n') < 20 && import.state() != QProcess::NotRunning) {
            import.waitForReadyRead(100);
            out += import.readAllStandardOutput();
        }
        stopped = server().stop(QString::fromLatin1(mode));
        ASSERT_TRUE(stopped);
        ASSERT_TRUE(import.waitForFinished(60000));
        out += import.readAllStandardOutput();
        const std::string err = import.readAllStandardError().toStdString();
        ASSERT_TRUE(server().resume());
        stopped = false;

        const int imported = int(out.count('\n'));
        ASSERT_LT(imported, kFiles) << "the import ended before the server stopped";
        EXPECT_EQ(import.exitCode(), 1);
        EXPECT_EQ(out.count("imported "), imported);
        const std::string left = "Not stored: " + std::to_string(kFiles - imported) + " files, from d"
                                 + QStringLiteral("%1").arg(imported, 4, 10, QLatin1Char('0')).toStdString()
                                 + ".tsi on.\n";
        EXPECT_NE(err.find("does not answer"), std::string::npos) << err;
        EXPECT_EQ(err.find("does not answer"), err.rfind("does not answer")) << err;
        EXPECT_EQ(err.size() - err.rfind(left), left.size()) << err;
        for (const char* raw : {"could not be used", "WARNING", "\n()", "NOTICE"})
            EXPECT_EQ(err.find(raw), std::string::npos) << raw << " in " << err;
        // A commit may land without the client knowing: one more, never fewer.
        const std::string stored = server().psql(fresh, QStringLiteral("SELECT count(*) FROM uploads"));
        EXPECT_TRUE(stored == std::to_string(imported) || stored == std::to_string(imported + 1)) << stored;
    }
}

// Sixteen stations meet an empty database, fifteen of them waiting while the
// first makes the schema: the server's notices ("already exists, skipping")
// reach no one's stderr.
TEST_F(ArchiveServerFaults, StationsMeetingAnEmptyDatabasePrintNothingOnStderr)
{
    // The schema lock held, so that every station waits for it with an empty database in view.
    const auto holder =
        psqlSession(QStringLiteral("SELECT pg_advisory_lock(%1); SELECT pg_sleep(120)").arg(kArchiveApplicationId));
    ASSERT_TRUE(waitFor(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted"), "1"));
    std::vector<QStringList> args;
    for (int i = 0; i < 16; ++i)
        args.push_back(
            archiveArgs({QStringLiteral("import"), resultFile(QStringLiteral("s%1.tsi").arg(i), variantSet(3, i + 1)),
                         QStringLiteral("--station"), QStringLiteral("bench-%1").arg(i)}));
    // Released once all wait, or soon after the first does (each waits lock_timeout at most).
    std::unique_ptr<QThread> release(QThread::create([&] {
        QElapsedTimer sinceFirst;
        for (std::string waiting; waiting != "16"; QThread::msleep(50)) {
            waiting = sql(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted"));
            if (waiting != "0" && !sinceFirst.isValid())
                sinceFirst.start();
            if (sinceFirst.isValid() && sinceFirst.elapsed() > 4000)
                break;
        }
        sql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_locks WHERE locktype = 'advisory' AND granted"));
    }));
    release->start();
    const std::vector<TimedRun> runs = runTogether(args, dir.path());
    release->wait();
    holder->waitForFinished();
    for (const TimedRun& run : runs) {
        EXPECT_EQ(run.run.status, 0) << run.run.err;
        EXPECT_EQ(run.run.err, "");
        EXPECT_EQ(run.run.out.rfind("imported ", 0), 0u) << run.run.out;
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads")), "16");
    // And a station's first use of the schema the others made.
    const std::vector<TimedRun> later = runTogether({archiveArgs({QStringLiteral("list")})}, dir.path());
    EXPECT_EQ(later[0].run.status, 0);
    EXPECT_EQ(later[0].run.err, "");
}

// A role that may only read: told that it may not write, not that a file is read-only.
TEST_F(ArchiveServerFaults, ARoleThatMayOnlyReadIsToldItMayNotWrite)
{
    ASSERT_FALSE(openForWriting(location)->store(identityFor("A"), contentOf(variantSet(3, 1), std::nullopt)).error);
    const QString role = QStringLiteral("reader_%1").arg(getpid());
    ASSERT_EQ(sql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'its-password';"
                                 " GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1")
                      .arg(role)),
              "");
    // Its password where libpq looks for one, beside the run's own.
    const QString passwords = dir.filePath(QStringLiteral("pgpass"));
    writeFile(passwords, fileBytes(qEnvironmentVariable("PGPASSFILE"))
                             + QStringLiteral("*:*:*:%1:its-password\n").arg(role).toUtf8());
    QFile(passwords).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSFILE"), passwords);
    const QString connection = server().uri(database, role);
    const QString file = resultFile(QStringLiteral("lot.tsi"), variantSet(3, 2));
    const std::vector<TimedRun> runs = runTogether(
        {{QStringLiteral("archive"), QStringLiteral("import"), file, QStringLiteral("--archive"), connection},
         {QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--archive"), connection}},
        dir.path(), environment);
    EXPECT_EQ(runs[0].run.status, 1);
    EXPECT_NE(runs[0].run.err.find("the role it logs in as may not write there (permission denied)"), std::string::npos)
        << runs[0].run.err;
    EXPECT_EQ(runs[0].run.err.find("read-only"), std::string::npos) << runs[0].run.err;
    EXPECT_EQ(runs[1].run.status, 0) << runs[1].run.err;
    EXPECT_EQ(std::count(runs[1].run.out.begin(), runs[1].run.out.end(), '\n'), 2) << runs[1].run.out;
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads")), "1");
}

}   // namespace
