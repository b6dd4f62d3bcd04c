// zepa-tester-emulator: a tester on a pseudo-terminal, for trying the upload
// without a tester. Prints the device to open, then answers every request.

#include "emulator/pty_tester_emulator.h"
#include "files/result_file.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>

namespace {

// A signal handler may do very little, so it only sets this flag and main's waiting loop polls it.
volatile std::sig_atomic_t signalled = 0;

void onSignal(int)
{
    signalled = 1;
}

const char* const kUsage =
    "usage: zepa-tester-emulator [--file RESULTS.tsi | --records N] [--rate BYTES_PER_SECOND]\n"
    "         [--no-reply] [--stop-after BYTES] [--hang-up-after BYTES]\n"
    "         [--pause-at BYTE --pause-ms MS] [--corrupt-record SLOT] [--count N]\n"
    "         [--surplus BYTES] [--noise BYTES] [--never-silent] [--first-reply-only]\n"
    "Prints the pseudo-terminal to open as the serial port; --rate 0 sends unpaced.\n"
    "--first-reply-only: the faults shape the first reply, later requests get sound ones.\n";

// Takes a whole non-negative decimal number: "12" passes, while "", "12x" and "-1" fail.
bool number(const char* text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end && *end == '\0' && end != text && value >= 0;
}

}   // namespace

int main(int argc, char* argv[])
{
    zepa::EmulatorConfig config;
    config.set = zepa::generateResultSet(10);
    // -1 means the option was not given, because 0 is a real position: a pause before the first
    // reply byte.
    long long pauseAt = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // These options take no argument, so they are handled before the check that one follows.
        if (option == "--no-reply" || option == "--never-silent" || option == "--first-reply-only") {
            bool& flag = option == "--no-reply"       ? config.faults.noReply
                         : option == "--never-silent" ? config.faults.neverSilent
                                                      : config.faults.firstReplyOnly;
            flag = true;
            continue;
        }
        long long value = 0;
        if (i + 1 >= argc) {
            std::cerr << kUsage;
            // Status 2 marks a usage error; 1 marks a file or pseudo-terminal that could not be
            // opened.
            return 2;
        }
        const char* argument = argv[++i];
        if (option == "--file") {
            // Drops the generated default or an earlier option's set, so the file is read into an
            // empty one.
            config.set = zepa::ResultSet{};
            if (zepa::readResultFile(argument, config.set) != zepa::ReadOutcome::Opened) {
                std::cerr << "cannot read result file " << argument << '\n';
                return 1;
            }
            // A path is not a number, so --file must leave before the numeric check below.
            continue;
        }
        if (!number(argument, value)) {
            std::cerr << kUsage;
            return 2;
        }
        // Values are capped before narrowing: --records 5000 gives 100 records, and --count 300
        // gives 255, the most a count byte holds.
        if (option == "--records")
            config.set = zepa::generateResultSet(int(std::min(value, 100LL)));
        else if (option == "--rate")
            config.bytesPerSecond = double(value);
        else if (option == "--stop-after")
            config.faults.stopAfter = std::size_t(value);
        else if (option == "--hang-up-after")
            config.faults.hangUpAfter = std::size_t(value);
        else if (option == "--pause-at")
            pauseAt = value;
        else if (option == "--pause-ms")
            config.faults.pauseMs = int(value);
        else if (option == "--corrupt-record")
            config.faults.corruptRecord = int(value);
        else if (option == "--count")
            config.faults.countOverride = int(std::min(value, 255LL));
        else if (option == "--surplus")
            config.faults.surplus = std::size_t(value);
        else if (option == "--noise")
            config.faults.noise = std::size_t(value);
        else {
            std::cerr << kUsage;
            return 2;
        }
    }
    // Assigned only when the option was given, since serveReply() takes a set value, even 0, as an
    // order to pause.
    if (pauseAt >= 0)
        config.faults.pauseAt = std::size_t(pauseAt);

    zepa::PtyTesterEmulator emulator(config);
    std::string error;
    if (!emulator.open(error)) {
        std::cerr << error << '\n';
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The path must be out and flushed before start(), which writes the configured noise on this
    // thread and waits while the client's queue is full; the client needs the path to open the
    // port and read.
    std::cout << emulator.slavePath() << std::endl;
    emulator.start();
    // Ends on a signal or once the emulator has hung up as --hang-up-after orders; the 20 ms sleep
    // keeps the wait cheap.
    while (!signalled && !emulator.hungUp())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Joins the worker thread, so the totals printed next are final.
    emulator.stop();
    std::cerr << "requests: " << emulator.requestsSeen() << ", reply bytes: " << emulator.replyBytesSent() << '\n';
    return 0;
}
