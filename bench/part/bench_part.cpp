// bench_part [ROWS] [SLICE]: a report of ROWS feature rows (default 1,000,000) written to a
// temporary file and loaded, then the part view's steps timed against that load:
//   open   the features read, fitted, projected, sorted into pixels and drawn (goal <= 0.3x load)
//   orbit  a new angle projected, sorted and drawn (goal <= 40 ms)
//   pick   the feature under the pointer (goal <= 15 ms)
//   slice  the longest step of reading SLICE shown rows (default the pane's 5,000); the pane reads
//          as many steps as fit in 40 ms per turn of the event loop, and projects and draws on a
//          thread of its own past its synchronous limit (goal: no turn over 100 ms)
#include "PartFrame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kiv;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string Report(size_t rows) {
    std::string text = "VER,3.0\nPRG,bench\nb\nc\nd\ne\nf\ng\nh\n";
    const char* types[] = {"PT", "CIR", "PLN", "CYL", "PT", "PT", "SPH", "CON"};
    char line[200];
    unsigned seed = 7;
    for (size_t i = 0; i < rows; ++i) {
        seed = seed * 1103515245 + 12345;
        const double x = (seed >> 8) % 100000 / 100.0, y = (seed >> 4) % 60000 / 100.0, z = i % 40000 / 100.0;
        const int n = std::snprintf(line, sizeof line, "%s,F%zu,%.3f,%.3f,%.3f,0,0,1,A,1,2\n", types[i % 8], i, x, y, z);
        text.append(line, size_t(n));
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const size_t slice = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 5'000;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "bench_part.csv";
    std::ofstream(path, std::ios::binary) << Report(rows);

    auto start = Clock::now();
    MeasurementTable table;
    table.LoadFromFile(path.string());
    const double load = Ms(start);

    start = Clock::now();
    PartPoints points;
    points.AddAllShownRows(table);
    const double read = Ms(start);
    PartCamera camera;
    camera.SetArea(PartFrame::AreaFor(1200, 800));
    camera.Fit(points, points.Size(), PartFrame::FitMargin);
    PartFrame frame;
    frame.Build(points, points.Size(), points.Skipped(), camera, 1200, 800);
    auto ops = frame.Draw(points);
    const double open = Ms(start);

    constexpr int Steps = 10;
    double orbit = 0, worstOrbit = 0, project = 0;
    for (int i = 0; i < Steps; ++i) {
        start = Clock::now();
        camera.Orbit(7, 3);
        frame.Build(points, points.Size(), points.Skipped(), camera, 1200, 800);
        project += Ms(start) / Steps;
        ops = frame.Draw(points);
        const double step = Ms(start);
        orbit += step / Steps;
        worstOrbit = std::max(worstOrbit, step);
    }
    double pick = 0;
    size_t found = 0;
    for (int i = 0; i < Steps; ++i) {
        start = Clock::now();
        found += frame.PickPoint(100 + i * 90, 100 + i * 60).has_value();
        pick += Ms(start) / Steps;
    }
    // A rectangle over half the view, as the window's thread selects it.
    start = Clock::now();
    const CellRect area = frame.Camera().Area();
    const size_t rectangleRows = frame.RowsIn({area.Left, area.Top, (area.Left + area.Right) / 2, area.Bottom}).Count();
    const double rectangle = Ms(start);
    double worstSlice = 0;
    PartPoints sliced;
    sliced.Reserve(table.RecordCount());
    for (size_t first = 0; first < table.RecordCount(); first += slice) {
        start = Clock::now();
        sliced.AddShownRows(table, first, std::min(slice, table.RecordCount() - first));
        worstSlice = std::max(worstSlice, Ms(start));
    }
    std::filesystem::remove(path);

    double loadAverage[1] = {0};
    if (std::ifstream in("/proc/loadavg"); in) in >> loadAverage[0];
    std::printf("rows %zu, features %zu, load average %.2f\n", rows, points.Size(), loadAverage[0]);
    std::printf("load   %8.1f ms\n", load);
    std::printf("open   %8.1f ms  %.2fx load, reading the features %.1f ms of it (goal <= 0.3x)\n", open, open / load, read);
    std::printf("orbit  %8.1f ms  mean of %d, worst %.1f ms, projecting and sorting %.1f ms of it (goal <= 40 ms)\n",
                orbit, Steps, worstOrbit, project);
    std::printf("pick   %8.3f ms  mean of %d, %zu found (goal <= 15 ms)\n", pick, Steps, found);
    std::printf("rect   %8.1f ms  rectangle over half the view, %zu rows, on the window's thread (goal <= 100 ms)\n",
                rectangle, rectangleRows);
    std::printf("slice  %8.1f ms  worst read of %zu rows on the window's thread (the pane stops a turn after 40 ms; goal <= 100 ms)\n", worstSlice, slice);
    return 0;
}
