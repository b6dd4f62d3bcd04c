// The wiring analysis over a mixed 100-record set, and the whole list filling of it.

#include "results/result_list.h"
#include "results/result_row.h"

#include "record_builder.h"

#include <benchmark/benchmark.h>

namespace {

using zepa::test::allJoined40;
using zepa::test::RecordBuilder;

zepa::ResultRecord crossed(int pins)
{
    RecordBuilder builder = RecordBuilder().pins(pins);
    // Mirrors the pins: with 40, pin 1 goes to 40, 2 to 39 and 40 to 1.
    for (int a = 1; a <= pins; ++a)
        builder.link(a, pins + 1 - a);
    return builder.groundsJoined().sealed();
}

zepa::ResultRecord shorted(int pins)
{
    RecordBuilder builder = RecordBuilder().pins(pins).straight();
    // Joins neighbours both ways, a pair in every four pins: with 24 these are 1-2, 5-6 and so on
    // to 21-22, while 3 and 4 stay straight. The bound keeps a + 1 inside the pin count, so 5 pins
    // give only 1-2.
    for (int a = 1; a + 1 <= pins; a += 4)
        builder.link(a, a + 1).link(a + 1, a);
    return builder.sealed();
}

// A hundred slots cycling through the kinds of record the tester stores.
zepa::ResultSet mixedSet()
{
    zepa::ResultSet set{};
    set.count = 100;
    for (int slot = 0; slot < 100; ++slot) {
        zepa::ResultRecord& record = set.records[slot];
        // A hundred is not a multiple of six: the first four kinds get 17 slots each, the last two
        // 16.
        switch (slot % 6) {
        case 0:
            record = RecordBuilder().pins(8 + slot % 33).straight().groundsJoined().sealed();
            break;
        case 1:
            record = crossed(40);
            break;
        case 2:
            record = shorted(24);
            break;
        case 3:
            record = allJoined40().sealed();
            break;
        case 4:
            record = RecordBuilder().pins(0);
            break;
        case 5:
            record = RecordBuilder().pins(255).straight();
            break;
        }
    }
    return set;
}

void BM_BuildResultRow100Mixed(benchmark::State& state)
{
    const zepa::ResultSet set = mixedSet();
    for (auto _ : state) {
        for (int slot = 0; slot < set.count; ++slot)
            benchmark::DoNotOptimize(zepa::buildResultRow(set.records[slot], slot));
    }
    // Counts records, not passes, so the rate can be set beside that of the list filling below.
    state.SetItemsProcessed(state.iterations() * set.count);
}
BENCHMARK(BM_BuildResultRow100Mixed)->Unit(benchmark::kMicrosecond);

void BM_FillResultList100Mixed(benchmark::State& state)
{
    const zepa::ResultSet set = mixedSet();
    // Kept across passes, so all but the first refill a table the pass before has filled.
    zepa::ResultTable table;
    for (auto _ : state) {
        zepa::fillResultList(table, set);
        benchmark::DoNotOptimize(table.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * set.count);
}
BENCHMARK(BM_FillResultList100Mixed)->Unit(benchmark::kMicrosecond);

}   // namespace
