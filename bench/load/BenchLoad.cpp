// In-process load and filter timings over a generated report held in memory.
#include "MeasurementTable.h"
#include "TableSearch.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Reads the whole file into memory, so that the timed loops below never wait on the disk.
std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Set from argv[1] in main before any benchmark is registered; every benchmark reads the report
// through it.
const char* reportPath = nullptr;

// The file is read once, outside the loop, so each iteration times only the parse into a fresh
// table; SetBytesProcessed turns that time into throughput.
void BM_Load(benchmark::State& state) {
    const std::string bytes = ReadAll(reportPath);
    for (auto _ : state) {
        kiv::MeasurementTable table;
        table.LoadFromBytes(kiv::ByteBuffer(bytes));
        benchmark::DoNotOptimize(table.TotalRowCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_Filter(benchmark::State& state) {
    kiv::MeasurementTable table;
    table.LoadFromFile(reportPath);
    for (auto _ : state) {
        // Filtering and then clearing the filter each round puts the table back unfiltered for the
        // next round, so every iteration does the same work and times both steps.
        table.SetFilter("CIR*");
        benchmark::DoNotOptimize(table.RecordCount());
        table.SetFilter("");
    }
}

// A value only the last line holds, found from the first cell: every row is passed over once.
void BM_FindInLastRow(benchmark::State& state, bool matchCase) {
    kiv::MeasurementTable table;
    // The appended line puts the sought value in the last row only; its leading newline starts it
    // on a line of its own even when the file lacks a final line break.
    table.LoadFromBytes(kiv::ByteBuffer(ReadAll(reportPath) + "\nPT,Probe K7-last\n"));
    const kiv::TableSearch search("probe k7-LAST", matchCase);
    const kiv::TableSearch exact("Probe K7-last", matchCase);
    // Without match case the search text differs from the row's text in case, so a hit shows that
    // case really was ignored; with match case the text is given exactly.
    const kiv::TableSearch& used = matchCase ? exact : search;
    for (auto _ : state) {
        const kiv::SearchResult result =
            used.Find(table, kiv::TableCell{0, 0}, kiv::SearchDirection::Forward);
        // Only a hit in the last record counts; any other hit, or none, ends the benchmark with an
        // error instead of a time.
        if (!result.cell || result.cell->record + 1 != table.RecordCount()) state.SkipWithError("not found");
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(table.RecordCount());
}

// The peer: one plain substring search over the file's raw bytes, the least any find can cost.
void BM_RawTextSearch(benchmark::State& state) {
    const std::string bytes = ReadAll(reportPath) + "\nPT,Probe K7-last\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::string_view(bytes).find("Probe K7-last"));
}

} // namespace

int main(int argc, char** argv) {
    // Initialize takes the benchmark flags out of argv first, which leaves the report path at
    // argv[1].
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_load REPORT.csv [benchmark options]\n");
        return 2;
    }
    reportPath = argv[1];
    benchmark::RegisterBenchmark("Load", BM_Load)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ApplyFilter", BM_Filter)->Unit(benchmark::kMillisecond);
    // The extra argument binds matchCase, so one function serves both registrations.
    benchmark::RegisterBenchmark("FindInLastRow/MatchCase", BM_FindInLastRow, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FindInLastRow/AnyCase", BM_FindInLastRow, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FindInLastRow/RawTextPeer", BM_RawTextSearch)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
