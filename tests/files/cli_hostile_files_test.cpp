// zepa-cli with files that are not what a script expects: a FIFO or a device
// where a result file should be (refused at once, never waited on), a name that
// is not UTF-8 (opened, since Linux names are bytes), and a standard output
// that cannot be written (a failure, since a script relies on all lines or none).
// The program is started directly, with raw bytes for arguments and any file
// descriptor as its standard output.

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const std::string kZepaCli = ZEPA_BUILD_DIR "/src/cli/zepa-cli";
const std::string kWorkedExample = ZEPA_TEST_DATA_DIR "/files/worked_example.tsi";

struct CliResult {
    int status = -1;   // -1: killed after waiting too long, or ended by a signal
    std::string err;
};

// Runs zepa-cli with `args` as they are, its stdout on `out` (-1: a pipe read
// to the end and dropped), its stderr kept.
CliResult runCli(const std::vector<std::string>& args, int out = -1)
{
    std::vector<char*> argv{const_cast<char*>(kZepaCli.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int errPipe[2];
    int outPipe[2] = {-1, -1};
    EXPECT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    if (out < 0) {
        EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
        out = outPipe[1];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errPipe[1]);
    if (outPipe[1] >= 0)
        ::close(outPipe[1]);
    CliResult run;
    if (spawned != 0)
        return run;

    // Drains both pipes until the program ends or the wait is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{errPipe[0], POLLIN, 0}, {outPipe[0], POLLIN, 0}};
        ::poll(fds, outPipe[0] >= 0 ? 2 : 1, 50);
        char buffer[4096];
        if (fds[0].revents & POLLIN) {
            const ssize_t got = ::read(errPipe[0], buffer, sizeof buffer);
            if (got > 0)
                run.err.append(buffer, std::size_t(got));
        }
        if (outPipe[0] >= 0 && (fds[1].revents & POLLIN)) {
            [[maybe_unused]] const ssize_t dropped = ::read(outPipe[0], buffer, sizeof buffer);
        }
    }
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else {
        char buffer[4096];
        for (ssize_t got; (got = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
            run.err.append(buffer, std::size_t(got));
        if (WIFEXITED(status))
            run.status = WEXITSTATUS(status);
    }
    ::close(errPipe[0]);
    if (outPipe[0] >= 0)
        ::close(outPipe[0]);
    return run;
}

class CliHostileFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        zepa::test::writeBytes(latin1, zepa::test::readBytes(kWorkedExample));
    }
    zepa::test::TempFolder folder;
    const std::string fifo = (folder / "pipe.tsi").string();
    const std::string latin1 = (folder / "Kabel-\xFC.tsi").string();
    const std::string svg = (folder / "out.svg").string();
};

TEST_F(CliHostileFiles, AnythingButARegularFileIsRefusedAtOnceWithItsReason)
{
    const std::string fifoReason = "Open file failed!\n" + fifo + " is a FIFO (named pipe), not a file.\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"show a FIFO", {"show", fifo}, 1, fifoReason},
        {"check a FIFO", {"check", fifo}, 2, fifoReason},
        {"draw a FIFO", {"draw", fifo, "--test", "1", svg}, 2, fifoReason},
        {"a reference in a FIFO",
         {"check", kWorkedExample, "--reference", fifo + ":1"},
         2,
         "reference " + fifo + ": " + fifoReason},
        {"show a device", {"show", "/dev/zero"}, 1, "Open file failed!\n/dev/zero is a device, not a file.\n"},
    };
    for (const auto& c : cases) {
        const CliResult run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(svg));
}

TEST_F(CliHostileFiles, ANameThatIsNotUtf8Opens)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", latin1}, {"check", latin1, "--reference", latin1 + ":2"}}) {
        const CliResult run = runCli(args);
        EXPECT_NE(run.status, -1) << args[0];
        EXPECT_NE(run.status, 2) << args[0] << ": " << run.err;
        EXPECT_EQ(run.err.find("Open file failed!"), std::string::npos) << run.err;
    }
    const CliResult shown = runCli({"show", latin1});
    EXPECT_EQ(shown.status, 0) << shown.err;

    // Written under the very bytes given, not under U+FFFD in their place.
    const std::string written = (folder / "exp\xFF.csv").string();
    const CliResult exported = runCli({"export", latin1, written});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(written));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);   // pipe, source, export
}

// /dev/full takes no byte; a pipe whose reader has gone takes none either.
TEST_F(CliHostileFiles, AnOutputThatCannotBeWrittenFails)
{
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    int gone[2];
    ASSERT_EQ(::pipe2(gone, O_CLOEXEC), 0);
    ::close(gone[0]);
    for (const int out : {full, gone[1]}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"show", kWorkedExample}, {"check", kWorkedExample}}) {
            const CliResult run = runCli(args, out);
            EXPECT_EQ(run.status, 1) << args[0] << (out == full ? " to /dev/full" : " to a closed pipe");
            EXPECT_EQ(run.err, "Writing to standard output failed!\n") << args[0];
        }
    }
    ::close(full);
    ::close(gone[1]);
}

}   // namespace
