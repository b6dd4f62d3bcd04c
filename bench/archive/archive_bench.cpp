// The archive's write and read paths on real files:
//   BM_ArchiveUpload100   one 100-test upload stored with full durability (each a new set),
//                         in a folder on the disk (ZEPA_BENCH_DIR, else the current folder),
//                         or on the server ZEPA_BENCH_UPLOAD_ARCHIVE names
//   BM_FilterByLot        the first page and the count of one lot, on the filled archive
//                         ZEPA_BENCH_ARCHIVE names (skipped without it)

#include "archive_store/results_archive.h"
#include "emulator/tester_reply.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_ArchiveUpload100(benchmark::State& state)
{
    const QString base =
        qEnvironmentVariableIsEmpty("ZEPA_BENCH_DIR") ? QDir::currentPath() : qEnvironmentVariable("ZEPA_BENCH_DIR");
    QTemporaryDir dir(base + QStringLiteral("/archive-bench-XXXXXX"));
    const QString server = qEnvironmentVariable("ZEPA_BENCH_UPLOAD_ARCHIVE");
    OpenedArchive opened =
        openResultsArchive(server.isEmpty() ? dir.filePath(QStringLiteral("a.sqlite")) : server, ArchiveAccess::Write);
    if (!opened.archive) {
        state.SkipWithError("cannot make an archive here");
        return;
    }
    zepa::ResultSet set = zepa::generateResultSet(100);
    const zepa::UploadIdentity identity{"BENCH", "olga", "bench-1", "/dev/ttyUSB0", 1797239382, "2.0", {}};
    // Distinct from any earlier run's sets on the same server.
    std::uint32_t variant = server.isEmpty() ? 0 : std::uint32_t(QDateTime::currentSecsSinceEpoch()) << 8;
    for (auto _ : state) {
        state.PauseTiming();
        ++variant;
        set.records[0].spare = std::uint8_t(variant);
        set.records[1].spare = std::uint8_t(variant >> 8);
        set.records[2].spare = std::uint8_t(variant >> 16);
        set.records[3].spare = std::uint8_t(variant >> 24);
        const zepa::UploadContent content = zepa::contentOf(set, std::nullopt);
        state.ResumeTiming();
        const StoreOutcome stored = opened.archive->store(identity, content);
        if (stored.error) {
            state.SkipWithError("store failed");
            break;
        }
    }
}
BENCHMARK(BM_ArchiveUpload100)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FilterByLot(benchmark::State& state)
{
    const QString path = qEnvironmentVariable("ZEPA_BENCH_ARCHIVE");
    OpenedArchive opened = path.isEmpty() ? OpenedArchive{} : openResultsArchive(path, ArchiveAccess::Read);
    if (!opened.archive) {
        state.SkipWithError("no filled archive (ZEPA_BENCH_ARCHIVE)");
        return;
    }
    int lot = 0;
    for (auto _ : state) {
        UploadFilter filter;
        filter.lot = QStringLiteral("WO-%1").arg(4000 + lot++ % 1000);
        benchmark::DoNotOptimize(opened.archive->uploads(filter, 0, 200));
        benchmark::DoNotOptimize(opened.archive->uploadCount(filter));
    }
}
BENCHMARK(BM_FilterByLot)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
