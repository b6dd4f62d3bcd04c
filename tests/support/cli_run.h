#pragma once
// Runs the built zepa-cli as a script would and keeps what it said.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

struct CliRun {
    int status = -1;   // -1: it crashed or did not end
    std::string out;
    std::string err;
};

inline QString builtZepaCli()
{
    return QStringLiteral(ZEPA_BUILD_DIR "/src/cli/zepa-cli");
}

// Runs `program` (a zepa-cli, the built one unless a test copied it elsewhere).
// `prefix` is a program that starts zepa-cli for us (e.g. setpriv with its
// options), empty for none. A run still going after `timeoutMs` is killed.
inline CliRun runZepaCliProgram(const QString& program, const QStringList& args, const QStringList& prefix = {},
                                int timeoutMs = 30000)
{
    QProcess process;
    if (prefix.isEmpty())
        process.start(program, args);
    else
        process.start(prefix.constFirst(), prefix.mid(1) + QStringList{program} + args);
    CliRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "zepa-cli did not end";
        return run;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

inline CliRun runZepaCli(const QStringList& args, const QStringList& prefix = {}, int timeoutMs = 30000)
{
    return runZepaCliProgram(builtZepaCli(), args, prefix, timeoutMs);
}
