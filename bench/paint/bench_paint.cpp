// The paint rule over a screenful of cells: 50 rows by 28 columns, with and without the nine
// header rows. Counts heap allocations made while painting; the rule should make none.
#include "AllocationCounter.h"
#include "CellPainter.h"
#include "MeasurementTable.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

using namespace kiv;

// Widths per Windows-1252 byte, roughly those of a 13-pixel proportional font.
class TableMeasurer final : public TextMeasurer {
  public:
    TableMeasurer() {
        for (int c = 0; c < 256; ++c)
            widths_[c] = c >= '0' && c <= '9' ? 7 : (c >= 'A' && c <= 'Z' ? 8 : 6);
    }
    // The sum of the per-byte widths, e.g. "A1" gives 8 + 7 = 15.
    int TextWidth(std::string_view ansi) const override {
        int width = 0;
        for (unsigned char c : ansi)
            width += widths_[c];
        return width;
    }

  private:
    int widths_[256];
};

// A measuring report: a nine-line header of running text, then features, tolerances, text
// blocks, operator lines and the odd unknown record.
std::string RealisticFile(int rows) {
    // The TXT line announces 8 lines, and the 8 lines starting "  ," follow it: nine header rows
    // in all.
    std::string file = "TXT,REPORT,,,,,,,,8\n"
                       "  ,Part no. 4711-A Housing,Rev C\n"
                       "  ,Operator,J. Smith,Shift 2\n"
                       "  ,Machine,CMM 07\n"
                       "  ,Date,2026-12-15,Time,03:30\n"
                       "  ,Program,HOUSING_FINAL\n"
                       "  ,Temperature,20.1\n"
                       "  ,Probe,T1A0B0\n"
                       "  ,Remarks,none\n";
    // Rows cycle through these by r % 10; where a pattern has %d it takes the row number. The TXT
    // note at 7 announces 2 lines, and the comment lines at 8 and 9 follow it.
    const char* body[] = {
        "CIR,C%d,12.503,-4.250,0.000,0,0,1,,5.002,,,,,1,TOL_CIR,L1,0.5,Z1,,TXT1,MST1,1.2,0.3,0,0,1",
        "PT,P%d,1.2345,2.3456,-3.4567,0,0,1,,,,,,,1,TOL_PT,L1,,Z1,,,,,,,,",
        "PLN,PL%d,0.000,0.000,10.000,0,0,1,,,,,,,,TOL_PLN,L2,0.2,Z2",
        "TOL,T%d,0.05,-0.05,0.1,,,,,,,,,,,,,,,,,,,,,,",
        "OPR,MEASURE,Step %d,OK",
        "CYL,CY%d,5,5,0,0,0,1,,8.000,20.000,,,,1,TOL_CYL,L1,,Z1,,TXT2,MST2",
        "UNKNOWN,U%d,abc",
        "TXT,NOTE%d,,,,,,,,2",
        "  ,a comment line",
        "  ,another comment line",
    };
    char line[256];
    // Starting at 9, after the nine header lines, the file has rows lines in all.
    for (int r = 9; r < rows; ++r) {
        std::snprintf(line, sizeof line, body[r % 10], r);
        file += line;
        file += '\n';
    }
    return file;
}

// Built once on first use and shared by both benchmarks; PaintScreenful asks for it before taking
// the allocation count, so the load's allocations are never counted.
const MeasurementTable& Table() {
    static const MeasurementTable table = [] {
        MeasurementTable t;
        t.LoadFromBytes(ByteBuffer(RealisticFile(100000)));
        return t;
    }();
    return table;
}

void PaintScreenful(benchmark::State& state, size_t firstRow) {
    const MeasurementTable& table = Table();
    const TableMeasurer measurer;
    PaintContext context;
    context.grid.clientWidth = 834;
    context.style.scGrid = 0x00625A4B;
    context.style.scPanel = 0x004F4741;
    context.style.systemColors[19] = clWhite;
    context.measurer = &measurer;
    constexpr int Rows = 50, RowHeight = 18;
    // The list is kept outside the loops, so its storage is not made afresh for every cell and the
    // count reflects the paint rule.
    DrawOpList ops;
    // Taken after the table, measurer and context are set up, so only allocations made inside the
    // timed loop count.
    long allocationsBefore = AllocationCount();
    size_t operations = 0;
    for (auto _ : state) {
        for (int r = 0; r < Rows; ++r) {
            CellInput cell;
            cell.row = table.Record(firstRow + size_t(r));
            int x = 0;
            for (int c = 0; c < DataColumnCount; ++c) {
                const int width = context.grid.columnWidths[size_t(c)];
                // Columns advance by width + 1, leaving one pixel between cells; row 2 spans y 36
                // to 54.
                cell.rect = {x, r * RowHeight, x + width, (r + 1) * RowHeight};
                cell.column = c;
                PaintCell(context, cell, ops);
                operations += ops.size();
                benchmark::DoNotOptimize(ops);
                x += width + 1;
            }
        }
    }
    const long made = AllocationCount() - allocationsBefore;
    // Each iteration paints 50 rows by DataColumnCount columns.
    const double cells = double(state.iterations()) * Rows * DataColumnCount;
    state.SetItemsProcessed(int64_t(cells));
    // Zero when painting allocates nothing at all.
    state.counters["allocs_per_cell"] = double(made) / cells;
    state.counters["ops_per_cell"] = double(operations) / cells;
}

void BM_ScreenfulWithHeader(benchmark::State& state) {
    // Row 0 starts the screenful on the nine header rows.
    PaintScreenful(state, 0);
}
void BM_ScreenfulBody(benchmark::State& state) {
    // Row 50000 lies deep in the body of the 100,000 rows, far from the header.
    PaintScreenful(state, 50000);
}

} // namespace

BENCHMARK(BM_ScreenfulWithHeader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenfulBody)->Unit(benchmark::kMicrosecond);
// Supplies main, which runs both registered screenfuls.
BENCHMARK_MAIN();
