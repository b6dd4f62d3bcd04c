// Open a 100-record result file and rebuild the list; export both reports of 100 records.

#include "files/reports.h"
#include "files/result_file.h"
#include "files/result_saving.h"
#include "results/result_list.h"
#include "ui/result_list_widget.h"
#include "ui/result_table_model.h"

#include "record_builder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using zepa::test::RecordBuilder;

// 100 stored tests of 8 to 40 pins, straight, crossed or with shorts, a few empty or damaged.
zepa::ResultSet hundredRecords()
{
    zepa::ResultSet set{};
    set.count = 100;
    for (int slot = 0; slot < 100; ++slot) {
        // Pin counts run from 8 to 40 and start over: slot 32 has 40 pins, slot 33 has 8 again.
        const int pins = 8 + slot % 33;
        RecordBuilder builder = RecordBuilder().pins(pins).groundsJoined();
        // Slots 1, 4, 7 and so on are crossed by mirroring the pin numbers. Slot 1 has 9 pins, so
        // 1 goes to 9, 9 to 1, and the middle pin 5 to itself.
        for (int a = 1; a <= pins; ++a)
            builder.link(a, slot % 3 == 1 ? pins + 1 - a : a);
        if (slot % 3 == 2)
            builder.link(1, 2).link(2, 1);
        // The count is replaced after the links were made with the 8 to 40 one, so it no longer
        // matches them: slots 9, 29 and so on get 0, slots 19, 39 and so on get 255.
        if (slot % 10 == 9)
            builder.pins(slot % 20 == 9 ? 0 : 255);
        set.records[slot] = builder.sealed();
    }
    return set;
}

// Holds the records, their file and a filled table, so that making them stays out of the timings.
// The order of the members matters: path is made from folder, so folder must be declared before
// it, and folder is destroyed last, taking the files in it along.
class Fixture {
public:
    Fixture() : set(hundredRecords()), path(folder.filePath(QStringLiteral("hundred.tsi")).toStdString())
    {
        const std::string bytes = zepa::writeResultFile(set);
        // The temporary stream closes at the end of this statement, so the file is written out
        // before a benchmark reads it; binary mode keeps the bytes untranslated.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        zepa::fillResultList(list, set);
    }
    QTemporaryDir folder;
    zepa::ResultSet set;
    std::string path;
    zepa::ResultTable list;
};

Fixture& fixture()
{
    // Built on the first call, which comes from a benchmark's body ahead of its timed loop.
    static Fixture instance;
    return instance;
}

void BM_OpenFileIntoTable(benchmark::State& state)
{
    Fixture& f = fixture();
    zepa::ResultSet set{};
    zepa::ResultTable table;
    for (auto _ : state) {
        if (zepa::readResultFile(f.path, set) != zepa::ReadOutcome::Opened)
            state.SkipWithError("open failed");
        zepa::fillResultList(table, set);
        benchmark::DoNotOptimize(table.rowCount());
    }
}
BENCHMARK(BM_OpenFileIntoTable)->Unit(benchmark::kMicrosecond);

// What the Open command does to the window's real list: its model refilled, the list told.
void BM_OpenFileIntoListWidget(benchmark::State& state)
{
    Fixture& f = fixture();
    zepa::ResultSet set{};
    ResultTableModel model;
    // Declared after the model, so the widget is destroyed before it.
    ResultListWidget widget(model);
    for (auto _ : state) {
        if (zepa::readResultFile(f.path, set) != zepa::ReadOutcome::Opened)
            state.SkipWithError("open failed");
        model.showResults(set);
        benchmark::DoNotOptimize(widget.rowCount());
    }
}
BENCHMARK(BM_OpenFileIntoListWidget)->Unit(benchmark::kMicrosecond);

void BM_CsvReportBytes(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(zepa::writeCsvReport(f.list, 100, 1797239382));
}
BENCHMARK(BM_CsvReportBytes)->Unit(benchmark::kMicrosecond);

void BM_TextReportBytes(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(zepa::writeTextReport(f.list, 100, 1797239382));
}
BENCHMARK(BM_TextReportBytes)->Unit(benchmark::kMicrosecond);

// Reading the cells from the list's model and saving through a temporary file, as Save does.
void saveReportFromWidget(benchmark::State& state, zepa::SaveFormat format, const char* name)
{
    Fixture& f = fixture();
    ResultTableModel model;
    // Filled ahead of the loop, so building the rows is not timed.
    model.showResults(f.set);
    const zepa::SaveTarget target{f.folder.filePath(QString::fromLatin1(name)).toStdString(), format};
    for (auto _ : state) {
        if (!saveResults(target, f.set, model.table(), 1797239382))
            state.SkipWithError("save failed");
    }
}

void BM_SaveCsvReportFromWidget(benchmark::State& state)
{
    saveReportFromWidget(state, zepa::SaveFormat::CsvReport, "report.csv");
}
BENCHMARK(BM_SaveCsvReportFromWidget)->Unit(benchmark::kMicrosecond);

void BM_SaveTextReportFromWidget(benchmark::State& state)
{
    saveReportFromWidget(state, zepa::SaveFormat::TextReport, "report.txt");
}
BENCHMARK(BM_SaveTextReportFromWidget)->Unit(benchmark::kMicrosecond);

}   // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);   // the list widget needs one; run with QT_QPA_PLATFORM=offscreen
    // QApplication has already taken its own arguments out; this takes the benchmark flags and
    // must come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
