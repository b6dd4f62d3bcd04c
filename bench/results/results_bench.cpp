#include "results/result_list.h"
#include "results/result_row.h"

#include <benchmark/benchmark.h>

namespace {

zepa::ResultSet makeSet()
{
    zepa::ResultSet set{};
    set.count = 100;
    return set;
}

void BM_BuildResultRow(benchmark::State& state)
{
    const zepa::ResultSet set = makeSet();
    for (auto _ : state) {
        for (int slot = 0; slot < set.count; ++slot)
            benchmark::DoNotOptimize(zepa::buildResultRow(set.records[slot], slot));
    }
}
BENCHMARK(BM_BuildResultRow);

}  // namespace
