// Printing 100 results (20 pages): the whole report into an A4 PDF file through
// CPrintRX, and the report's layout alone on an engine that draws nothing.

#include "print/printed_report.h"
#include "print/report_printing.h"
#include "results/clock.h"
#include "results/result_list.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

zepa::ResultTable hundredResults()
{
    zepa::ResultSet set{};
    set.count = 100;
    for (int r = 0; r < 100; ++r) {
        // Pin counts go from 1 to 40 and start over, so r = 40 has 1 pin again.
        const int pins = 1 + r % 40;
        set.records[r].pinCount = std::uint8_t(pins);
        // Wires the test straight: group number pin sets bit number pin of its map. For pin = 10
        // that is byte 1, bit 2, the value 4.
        for (int pin = 0; pin < pins; ++pin)
            set.records[r].groups[pin].linkMap[pin / 8] = std::uint8_t(1u << (pin % 8));
        set.records[r].groups[zepa::kGroundGroup].groundLink = 1;
    }
    zepa::ResultTable list;
    zepa::fillResultList(list, set);
    return list;
}

void BM_PrintHundredResultsToPdf(benchmark::State& state)
{
    const zepa::ResultTable list = hundredResults();
    const std::filesystem::path pdf = std::filesystem::temp_directory_path() / "zepa-bench-print.pdf";
    for (auto _ : state) {
        // A true result means failure here. Passes after the first write to the same path again.
        if (printReportToPdf(QString::fromStdString(pdf.string()), list, 100, zepa::nowSeconds)) {
            state.SkipWithError("the PDF could not be written");
            break;
        }
    }
    state.counters["pages"] = double(zepa::reportPageCount(100));
    // The size is that of the last pass's file, so it must be read before the file is removed.
    state.counters["pdf_bytes"] = double(std::filesystem::file_size(pdf));
    std::filesystem::remove(pdf);
}
BENCHMARK(BM_PrintHundredResultsToPdf)->Unit(benchmark::kMillisecond);

// Counts the calls, draws nothing: the cost of the layout itself.
class NullEngine final : public zepa::PrintEngine {
public:
    int pageWidthPt() const override { return 571; }
    int pageHeightPt() const override { return 818; }
    void nextPage() override {}
    void selectFont(zepa::FontStyle) override {}
    // Lines and text boxes are counted; page turns and font choices are not.
    void drawLine(int, int, int, int, const zepa::LinePen&) override { ++calls; }
    void drawBoxText(const std::string& text, const zepa::BoxPt&, int) override
    {
        // Using the text keeps the compiler from dropping the work of building it.
        benchmark::DoNotOptimize(text.data());
        ++calls;
    }
    int calls = 0;
};

void BM_ReportLayoutOnly(benchmark::State& state)
{
    const zepa::ResultTable list = hundredResults();
    for (auto _ : state) {
        // A new engine for each pass, so the count covers one report instead of growing over the
        // run.
        NullEngine engine;
        zepa::printReportPages(engine, list, 100, zepa::nowSeconds);
        benchmark::DoNotOptimize(engine.calls);
    }
}
BENCHMARK(BM_ReportLayoutOnly)->Unit(benchmark::kMicrosecond);

}   // namespace
