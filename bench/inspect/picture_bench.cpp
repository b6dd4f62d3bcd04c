// Drawing a 40-pin test's wiring picture into an image, as the inspector and
// `zepa-cli draw` do: a straight cable, and the busiest picture there is (every
// line reaching every other, 41 x 41 links marked against straight-through).

#include "inspect/wiring_diagram.h"
#include "inspect/wiring_picture.h"

#include "record_builder.h"

#include <benchmark/benchmark.h>

namespace {

void drawIntoImage(benchmark::State& state, const zepa::ResultRecord& record)
{
    const zepa::WiringReference straight = zepa::WiringReference::straightWithGround();
    for (auto _ : state) {
        const QImage image = renderWiringImage(zepa::layoutDiagram(zepa::checkWiring(record, straight)));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_DrawStraight40ToImage(benchmark::State& state)
{
    drawIntoImage(state, zepa::test::RecordBuilder().pins(40).straight().groundsJoined());
}
BENCHMARK(BM_DrawStraight40ToImage)->Unit(benchmark::kMicrosecond);

void BM_DrawAllJoined40ToImage(benchmark::State& state)
{
    drawIntoImage(state, zepa::test::allJoined40());
}
BENCHMARK(BM_DrawAllJoined40ToImage)->Unit(benchmark::kMicrosecond);

}   // namespace
