// bench_part [ROWS]: a report of ROWS feature rows (default 1,000,000) written to a temporary file
// and loaded, then the part view's steps timed against that load, each as the pane takes it:
//   open   the features read in the pane's steps on the window's thread (all cores each), then
//          fitted, projected, sorted into pixels and drawn (goal <= 0.3x load)
//   orbit  a new angle projected, sorted and drawn (goal <= 40 ms)
//   pick   the feature under the pointer (goal <= 15 ms)
//   rect   a rectangle over half the view: worked out on a thread of its own, then its rows taken
//          over by the window's thread (one copy, as the pane's highlight makes)
//   step   the longest step the window's thread takes: a reading step, or taking a rectangle's rows
//          (goal: none over 100 ms)
#include "PartFrame.h"
#include "ReadPace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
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
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("bench_part." + std::to_string(std::random_device{}()) + ".csv");
    std::ofstream(path, std::ios::binary) << Report(rows);

    auto start = Clock::now();
    MeasurementTable table;
    table.LoadFromFile(path.string());
    const double load = Ms(start);

    // As the pane reads: one step a turn of the event loop, as many rows as the pace says.
    start = Clock::now();
    PartPoints points;
    points.Reserve(table.RecordCount());
    ReadPace pace;
    double worstStep = 0;
    size_t steps = 0;
    for (size_t first = 0; first < table.RecordCount(); ++steps) {
        const size_t count = std::min(pace.Rows(), table.RecordCount() - first);
        const auto step = Clock::now();
        points.AddShownRows(table, first, count);
        const double took = Ms(step);
        pace.Took(count, took);
        worstStep = std::max(worstStep, took);
        first += count;
    }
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
    // A rectangle over half the view: its rows worked out aside, then taken over.
    start = Clock::now();
    const CellRect area = frame.Camera().Area();
    const RowSelection selected = frame.RowsIn({area.Left, area.Top, (area.Left + area.Right) / 2, area.Bottom});
    const double rectangle = Ms(start);
    start = Clock::now();
    const auto shown = std::make_shared<const RowSelection>(selected);
    const double takeOver = Ms(start);
    worstStep = std::max(worstStep, takeOver);
    std::filesystem::remove(path);

    double loadAverage[1] = {0};
    if (std::ifstream in("/proc/loadavg"); in) in >> loadAverage[0];
    std::printf("rows %zu, features %zu, load average %.2f\n", rows, points.Size(), loadAverage[0]);
    std::printf("load   %8.1f ms\n", load);
    std::printf("open   %8.1f ms  %.2fx load, reading the features %.1f ms of it (goal <= 0.3x)\n", open, open / load, read);
    std::printf("orbit  %8.1f ms  mean of %d, worst %.1f ms, projecting and sorting %.1f ms of it (goal <= 40 ms)\n",
                orbit, Steps, worstOrbit, project);
    std::printf("pick   %8.3f ms  mean of %d, %zu found (goal <= 15 ms)\n", pick, Steps, found);
    std::printf("rect   %8.1f ms  rectangle over half the view, %zu rows in %zu ranges, off the window's thread; "
                "taken over in %.1f ms\n",
                rectangle, shown->Count(), shown->Ranges().size(), takeOver);
    std::printf("step   %8.1f ms  the window's longest step: %zu reading steps of up to %.0f ms planned (goal <= 100 ms)\n",
                worstStep, steps, ReadPace::StepMilliseconds);
    return 0;
}
