// The wiring check of a 100-test result file, line by line as the command line
// writes it, against straight-through and against the file's first test; the
// findings of every test; and the layout of the busiest 40-pin picture.

#include "cli/check_report_line.h"
#include "files/result_file.h"
#include "inspect/wiring_diagram.h"
#include "results/wiring_findings.h"

#include "record_builder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zepa::test::allJoined40;
using zepa::test::RecordBuilder;

RecordBuilder mirrored(int pins)
{
    RecordBuilder builder = RecordBuilder().pins(pins);
    for (int a = 1; a <= pins; ++a)
        builder.link(a, pins + 1 - a);
    return builder;
}

// A hundred tests of the faults a production lot shows, stored as a result file's bytes.
std::vector<std::uint8_t> lotFileBytes()
{
    zepa::ResultSet set{};
    set.count = 100;
    for (int slot = 0; slot < 100; ++slot) {
        zepa::ResultRecord& record = set.records[slot];
        switch (slot % 8) {
        case 0:
            record = RecordBuilder().pins(24).straight().groundsJoined().sealed();
            break;
        case 1:
            record = RecordBuilder().pins(24).straight().link(3, 4).link(4, 3).link(9, 3).sealed();
            break;
        case 2:
            record = mirrored(24).groundsJoined().sealed();
            break;
        case 3:
            record = RecordBuilder().pins(24).straight().link(5, 6).link(6, 5).toGroundB(17).sealed();
            break;
        case 4:
            record = allJoined40().sealed();
            break;
        case 5:
            record = RecordBuilder().pins(24).link(1, 2).link(2, 1).link(7, 7).sealed();
            break;
        case 6:
            record = RecordBuilder().pins(0);
            break;
        case 7:
            record = RecordBuilder().pins(255).straight();
            break;
        }
    }
    const std::string bytes = zepa::writeResultFile(set);
    return {bytes.begin(), bytes.end()};
}

// Reads the file and writes every test's check line, as `zepa-cli check` does.
std::size_t checkFile(const std::vector<std::uint8_t>& file, const zepa::WiringReference* reference)
{
    zepa::ResultSet set{};
    if (zepa::parseResultFile(file, set) != zepa::ReadOutcome::Opened)
        return 0;
    const zepa::WiringReference golden =
        reference ? *reference : *zepa::WiringReference::ofTest(set.records[0], "test 001");
    std::size_t bytes = 0;
    for (int slot = 0; slot < set.count; ++slot)
        bytes += zepa::checkReportLine(slot + 1, zepa::checkWiring(set.records[slot], golden)).size() + 1;
    return bytes;
}

void BM_CheckFileAgainstStraight(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = lotFileBytes();
    const zepa::WiringReference straight = zepa::WiringReference::straight();
    for (auto _ : state)
        benchmark::DoNotOptimize(checkFile(file, &straight));
}
BENCHMARK(BM_CheckFileAgainstStraight)->Unit(benchmark::kMicrosecond);

void BM_CheckFileAgainstTest1(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = lotFileBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(checkFile(file, nullptr));
}
BENCHMARK(BM_CheckFileAgainstTest1)->Unit(benchmark::kMicrosecond);

// What the window works out for its marks and the inspector's words, for every test.
void BM_FindingsOfHundredTests(benchmark::State& state)
{
    zepa::ResultSet set{};
    const std::vector<std::uint8_t> file = lotFileBytes();
    zepa::parseResultFile(file, set);
    const zepa::WiringReference straight = zepa::WiringReference::straightWithGround();
    for (auto _ : state) {
        std::size_t findings = 0;
        for (int slot = 0; slot < set.count; ++slot)
            findings += zepa::findingsOf(zepa::checkWiring(set.records[slot], straight)).size();
        benchmark::DoNotOptimize(findings);
    }
}
BENCHMARK(BM_FindingsOfHundredTests)->Unit(benchmark::kMicrosecond);

// The busiest picture: 41 x 41 links, each marked against straight-through.
void BM_LayoutAllJoined40(benchmark::State& state)
{
    const zepa::ResultRecord record = allJoined40();
    const zepa::WiringReference straight = zepa::WiringReference::straightWithGround();
    for (auto _ : state) {
        const zepa::WiringDiagram diagram = zepa::layoutDiagram(zepa::checkWiring(record, straight));
        benchmark::DoNotOptimize(zepa::linksInWords(diagram).size());
    }
}
BENCHMARK(BM_LayoutAllJoined40)->Unit(benchmark::kMicrosecond);

}   // namespace
