// A numeric and a text condition and a sort by a numeric column over a generated report, each as a
// ratio to the report's load time measured in the same run:
//   bench_where [LINES=10000000] [ROUNDS=3]     (generates /tmp/kiv-where-LINES.csv once)
// Goals: each condition at most 0.5x the load, the sort at most 1.0x, on the machine's threads.
#include "Condition.h"
#include "RowOrder.h"
#include "RunTasks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace kiv;

namespace {

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

} // namespace

int main(int argc, char** argv) {
    const std::string lines = argc > 1 ? argv[1] : "10000000";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string path = "/tmp/kiv-where-" + lines + ".csv";
    if (!std::filesystem::exists(path) &&
        std::system((std::string(KIV_BIN_DIR "/kiv-genreport ") + lines + " 1 ansi " + path).c_str()) != 0) {
        std::fprintf(stderr, "bench_where: cannot generate %s\n", path.c_str());
        return 1;
    }
    std::printf("report %s, %u threads, load average %.1f\n", path.c_str(), MachineTaskThreads(), LoadAverage());

    MeasurementTable table;
    // Interleaved, so that a change of the machine's load touches all alike.
    std::vector<double> load, numeric, text, sort, windowNumeric;
    const Condition numericCondition("abs(Z) > 0.01"), textCondition("FEATNAME = \"B*\"");
    size_t numericRows = 0, textRows = 0, sortedRows = 0, windowRows = 0;
    for (int round = 0; round < rounds; ++round) {
        load.push_back(Seconds([&] { table.LoadFromFile(path); }));
        numeric.push_back(Seconds([&] { numericRows = numericCondition.MatchingRows(table).size(); }));
        text.push_back(Seconds([&] { textRows = textCondition.MatchingRows(table).size(); }));
        // The window's road: every row the filter shows, with progress, as the condition bar runs it.
        windowNumeric.push_back(Seconds([&] {
            LoadProgress progress;
            windowRows = table.RowsWhere("", numericCondition, 0, &progress).size();
        }));
        sort.push_back(Seconds([&] { sortedRows = SortedRows(table, 5, SortDirection::Ascending).size(); }));
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    const double loadTime = median(load);
    std::printf("load                       %8.3f s   (%zu rows)\n", loadTime, table.RecordCount());
    const auto report = [&](const char* what, const std::vector<double>& times, size_t rows, double goal) {
        const double t = median(times);
        std::printf("%-26s %8.3f s   %5.2fx load (goal <= %.1fx)   %zu rows\n", what, t, t / loadTime, goal, rows);
    };
    report("abs(Z) > 0.01", numeric, numericRows, 0.5);
    report("FEATNAME = \"B*\"", text, textRows, 0.5);
    report("abs(Z) > 0.01, window", windowNumeric, windowRows, 0.5);
    report("sort by Z", sort, sortedRows, 1.0);
    return 0;
}
