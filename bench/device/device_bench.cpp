// The upload at the real line rate: the tester emulator paces 24901 bytes at
// 3840 bytes per second through a pty to the real link and its worker.
//   upload_ratio       total time from request to completion / the line's 6.48 s
//   last_byte_delay_ms from the emulator's last write to the owner's completion
// And the receiver alone, fed a full reply in pieces of one receive cycle.

#include "device/comm_link.h"
#include "device/upload_protocol.h"
#include "device/upload_receiver.h"
#include "emulator/pty_tester_emulator.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

void BM_Upload100RecordsAtLineRate(benchmark::State& state)
{
    const double lineSeconds = double(zepa::replySize(100)) / zepa::kLineBytesPerSecond;
    double totalSum = 0;
    double delaySum = 0;
    for (auto _ : state) {
        zepa::PtyTesterEmulator emulator(zepa::EmulatorConfig{zepa::generateResultSet(100), {}, 3840});
        std::string error;
        if (!emulator.open(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        emulator.start();
        CCommLink link;
        QEventLoop loop;
        bool completed = false;
        bool opened = false;
        Clock::time_point completedAt;
        QObject::connect(&link, &CCommLink::opened, [&] { opened = true, loop.quit(); });
        QObject::connect(&link, &CCommLink::openFailed, [&] { loop.quit(); });
        QObject::connect(&link, &CCommLink::completed, [&] {
            completedAt = Clock::now();
            completed = true;
            loop.quit();
        });
        QObject::connect(&link, &CCommLink::failed, [&] { loop.quit(); });
        link.setDevice(zepa::PortId{0, emulator.slavePath()});
        link.connect();
        loop.exec();
        if (!opened) {
            state.SkipWithError("cannot connect");
            return;
        }
        const auto start = Clock::now();
        link.request(zepa::kUploadCommand);
        loop.exec();
        link.stop();
        if (!completed) {
            state.SkipWithError("upload did not complete");
            return;
        }
        const double total = std::chrono::duration<double>(completedAt - start).count();
        const double delay =
            std::chrono::duration<double, std::milli>(completedAt - emulator.lastReplyByteAt()).count();
        state.SetIterationTime(total);
        totalSum += total;
        delaySum += delay;
    }
    state.counters["upload_ratio"] = benchmark::Counter(totalSum / lineSeconds, benchmark::Counter::kAvgIterations);
    state.counters["last_byte_delay_ms"] = benchmark::Counter(delaySum, benchmark::Counter::kAvgIterations);
    state.counters["line_limit_s"] = lineSeconds;
}
BENCHMARK(BM_Upload100RecordsAtLineRate)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ReceiverFullReplyInCyclePieces(benchmark::State& state)
{
    std::vector<std::uint8_t> reply = zepa::buildReply(zepa::generateResultSet(100), {});
    zepa::UploadReceiver receiver;
    const std::size_t piece = 384;   // what one 100 ms cycle brings at the line rate
    for (auto _ : state) {
        receiver.begin();
        for (std::size_t at = 0; at < reply.size(); at += piece)
            benchmark::DoNotOptimize(receiver.feed(std::span(reply).subspan(at, std::min(piece, reply.size() - at))));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(reply.size()));
}
BENCHMARK(BM_ReceiverFullReplyInCyclePieces);

}   // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
