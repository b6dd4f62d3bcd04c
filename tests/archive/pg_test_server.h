#pragma once
// The PostgreSQL server of this test run (started and stopped by ctest
// fixtures with tests/support/pg-test-server), a fresh database on it for each
// test, and psql to look into one as another program would.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <string>

#include <unistd.h>

namespace zepa::test {

class PgTestServer {
public:
    // The run's server, or nullopt when the test runs without one (outside ctest).
    static const std::optional<PgTestServer>& instance()
    {
        static const std::optional<PgTestServer> server = read();
        return server;
    }

    QString socketFolder() const { return dir_; }
    QString port() const { return port_; }
    QString psqlProgram() const { return bin_ + QStringLiteral("/psql"); }

    // A connection to `database` as the URI a user would give.
    QString uri(const QString& database, const QString& user = QStringLiteral("zepa")) const
    {
        return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4").arg(database, dir_, port_, user);
    }

    // A new, empty database of its own for one test.
    QString createDatabase() const
    {
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("t%1_%2").arg(getpid()).arg(++counter);
        psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name));
        return name;
    }

    // psql's answer to `sql` on `database` (unaligned, trimmed), or "<failed: ...>".
    std::string psql(const QString& database, const QString& sql) const
    {
        QProcess process;
        process.start(psqlProgram(),
                      {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                       QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), dir_,
                       QStringLiteral("-p"), port_, QStringLiteral("-U"), QStringLiteral("zepa"), QStringLiteral("-d"),
                       database, QStringLiteral("-c"), sql});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return "<failed: " + process.readAllStandardError().trimmed().toStdString() + ">";
        return process.readAllStandardOutput().trimmed().toStdString();
    }

    // Stops the server ("fast" or "immediate") or starts it again, as the fixtures do.
    bool stop(const QString& mode) const { return control({QStringLiteral("stop"), state_, mode}); }
    bool resume() const { return control({QStringLiteral("resume"), state_}); }
    // Stops every process of the server (SIGSTOP), as a machine that hangs, or lets them run on.
    bool freeze() const { return control({QStringLiteral("freeze"), state_}); }
    bool thaw() const { return control({QStringLiteral("thaw"), state_}); }

private:
    static std::optional<PgTestServer> read()
    {
        const QString state = qEnvironmentVariable("ZEPA_TEST_PG_STATE");
        QFile file(state);
        if (state.isEmpty() || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        PgTestServer server;
        server.state_ = state;
        server.script_ = qEnvironmentVariable("ZEPA_TEST_PG_SCRIPT");
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QString value = line.section(QLatin1Char('='), 1);
            if (line.startsWith(QLatin1String("dir=")))
                server.dir_ = value;
            else if (line.startsWith(QLatin1String("port=")))
                server.port_ = value;
            else if (line.startsWith(QLatin1String("bin=")))
                server.bin_ = value;
        }
        return server;
    }

    bool control(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(script_, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

    QString state_, script_, dir_, port_, bin_;
};

}   // namespace zepa::test
