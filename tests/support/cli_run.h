#pragma once
// Runs the built zepa-cli as a script would and keeps what it said.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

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

#ifndef _WIN32
// Runs the built zepa-cli with `args` as exactly these bytes, as a shell hands
// them over: a name that is not UTF-8 stays what it is (QProcess would make
// UTF-8 text of it). `environment` holds NAME=VALUE settings (bytes too) on top
// of this process's own; a NAME alone takes that variable away. With `out` >= 0 the program writes its standard output
// onto that descriptor (a full disk, a pipe whose reader has gone) and run.out
// stays empty.
inline CliRun runZepaCliBytes(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                              int out = -1, int timeoutMs = 30000)
{
    const std::string program = builtZepaCli().toStdString();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto nameOf = [](const std::string& setting) { return setting.substr(0, setting.find('=')); };
    std::vector<std::string> settings;
    for (char** entry = environ; *entry; ++entry) {
        const std::string setting = *entry;
        bool replaced = false;
        for (const std::string& own : environment)
            replaced = replaced || nameOf(own) == nameOf(setting);
        if (!replaced)
            settings.push_back(setting);
    }
    for (const std::string& own : environment)
        if (own.find('=') != std::string::npos)
            settings.push_back(own);
    std::vector<char*> envp;
    for (std::string& setting : settings)
        envp.push_back(setting.data());
    envp.push_back(nullptr);

    int errPipe[2];
    int outPipe[2] = {-1, -1};
    CliRun run;
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return run;
    if (out < 0) {
        if (::pipe2(outPipe, O_CLOEXEC) != 0)
            return run;
        out = outPipe[1];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(errPipe[1]);
    if (outPipe[1] >= 0)
        ::close(outPipe[1]);
    if (spawned != 0) {
        ::close(errPipe[0]);
        if (outPipe[0] >= 0)
            ::close(outPipe[0]);
        return run;
    }
    // Both pipes drained until the program ends (and both are closed) or the wait is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int fds[2] = {errPipe[0], outPipe[0]};
    std::string* texts[2] = {&run.err, &run.out};
    while ((fds[0] >= 0 || fds[1] >= 0) && std::chrono::steady_clock::now() < deadline) {
        pollfd polled[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        ::poll(polled, 2, 50);
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || !(polled[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i], buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, std::size_t(got));
            } else {
                ::close(fds[i]);
                fds[i] = -1;
            }
        }
    }
    for (int& fd : fds)
        if (fd >= 0)
            ::close(fd);
    int status = 0;
    pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0 && std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        run.err = "zepa-cli did not end";
        return run;
    }
    if (ended == 0)
        ended = ::waitpid(pid, &status, 0);
    if (ended == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}
#endif
