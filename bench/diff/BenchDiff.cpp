// Two generated reports, the second with 1 % of its values changed and 0.1 % of its rows removed
// or added, compared after both loads and by `kivviewer-cli diff` end to end, each as a ratio to
// one load measured in the same run; and the comparison's memory against one table's:
//   bench_diff [LINES=1000000] [ROUNDS=3]     (generates /tmp/kiv-diff-LINES-{a,b}.csv once)
// Goals: the comparison at most 0.5x one load, diff end to end at most 3x, memory at most 0.3x.
#include "ReportComparison.h"
#include "RunTasks.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

using namespace kiv;

namespace {

// The bytes operator new holds now and at most since the last reset: the comparison's own memory.
std::atomic<size_t> heldBytes{0}, peakBytes{0};

void Held(std::ptrdiff_t change) {
    const size_t now = heldBytes.fetch_add(size_t(change)) + size_t(change);
    for (size_t peak = peakBytes.load(); now > peak && !peakBytes.compare_exchange_weak(peak, now);) {
    }
}

} // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    Held(std::ptrdiff_t(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept {
    if (p) Held(-std::ptrdiff_t(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

namespace {

// The processor time of this process, all its threads: on a machine others share, the wall time
// of a step on several threads says less than the work it took.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Took {
    double seconds, processorSeconds;
};

Took Seconds(const std::function<void()>& work) {
    const double processor = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            ProcessorSeconds() - processor};
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

size_t ResidentBytes() {
    std::ifstream in("/proc/self/statm");
    size_t pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * 4096;
}

// B from A: from line 10 on, one row in 2000 left out and one in 2000 added (a copy of another
// line under a new name), and one number in a hundred moved by 0.0007.
void WriteChanged(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    std::mt19937_64 rng(7);
    std::string line, previous = "PT,P0,1.0000,2.0000,3.0000";
    for (long n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (n >= 10 && rng() % 2000 == 0) continue;
        if (n >= 10 && rng() % 2000 == 0) {
            std::string added = previous;
            if (const size_t comma = added.find(','); comma != std::string::npos)
                added.insert(comma + 1, "ADDED" + std::to_string(n));
            out << added << "\r\n";
        }
        previous = line;
        std::string changed;
        size_t start = 0;
        for (int field = 1;; ++field) {
            const size_t comma = line.find(',', start);
            const std::string value = line.substr(start, comma - start);
            char* end = nullptr;
            const double number = std::strtod(value.c_str(), &end);
            if (field > 2 && n >= 10 && !value.empty() && *end == '\0' && rng() % 100 == 0) {
                char text[32];
                std::snprintf(text, sizeof text, "%.4f", number + 0.0007);
                changed += text;
            } else
                changed += value;
            if (comma == std::string::npos) break;
            changed += ',';
            start = comma + 1;
        }
        out << changed << "\r\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string lines = argc > 1 ? argv[1] : "1000000";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string pathA = "/tmp/kiv-diff-" + lines + "-a.csv", pathB = "/tmp/kiv-diff-" + lines + "-b.csv";
    if (!std::filesystem::exists(pathA) &&
        std::system((std::string(KIV_BIN_DIR "/kiv-genreport ") + lines + " 1 ansi " + pathA).c_str()) != 0) {
        std::fprintf(stderr, "bench_diff: cannot generate %s\n", pathA.c_str());
        return 1;
    }
    if (!std::filesystem::exists(pathB)) WriteChanged(pathA, pathB);
    std::printf("reports %s, %s, %u threads, load average %.1f\n", pathA.c_str(), pathB.c_str(),
                MachineTaskThreads(), LoadAverage());

    MeasurementTable a, b;
    const size_t before = ResidentBytes();
    a.LoadFromFile(pathA);
    const size_t tableBytes = ResidentBytes() - before;
    b.LoadFromFile(pathB);
    const std::string diffCommand = std::string(KIV_BIN_DIR "/kivviewer-cli diff ") + pathA + " " + pathB + " >/dev/null";
    // One load end to end: a process of its own, which maps its table's memory afresh as diff does.
    const std::string statsCommand = std::string(KIV_BIN_DIR "/kivviewer-cli stats ") + pathA + " >/dev/null";

    // Interleaved, so that a change of the machine's load touches all alike.
    std::vector<Took> load, compare, diff, stats;
    size_t peak = 0, changedCells = 0, onlyA = 0, onlyB = 0;
    int diffStatus = 0;
    for (int round = 0; round < rounds; ++round) {
        load.push_back(Seconds([&] { a.LoadFromFile(pathA); }));
        compare.push_back(Seconds([&] {
            peakBytes = heldBytes.load();
            const size_t start = heldBytes.load();
            const ReportComparison comparison(a, b);
            peak = std::max(peak, peakBytes.load() - start);
            changedCells = comparison.ChangedCells();
            onlyA = comparison.OnlyInA().size();
            onlyB = comparison.OnlyInBRows();
        }));
        diff.push_back(Seconds([&] { diffStatus = std::system(diffCommand.c_str()); }));
        stats.push_back(Seconds([&] {
            if (std::system(statsCommand.c_str()) != 0) std::fprintf(stderr, "bench_diff: stats failed\n");
        }));
    }
    const auto median = [](const std::vector<Took>& times, double Took::* part) {
        std::vector<double> values;
        for (const Took& took : times)
            values.push_back(took.*part);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double loadTime = median(load, &Took::seconds), loadProcessor = median(load, &Took::processorSeconds);
    std::printf("load A                 %8.3f s   (%zu rows; processor %.3f s)\n", loadTime, a.RecordCount(),
                loadProcessor);
    const double compareTime = median(compare, &Took::seconds), compareProcessor = median(compare, &Took::processorSeconds);
    std::printf("comparison             %8.3f s   %5.2fx load (goal <= 0.5x); processor %.3f s, %.2fx the load's\n",
                compareTime, compareTime / loadTime, compareProcessor, compareProcessor / loadProcessor);
    const double diffTime = median(diff, &Took::seconds), statsTime = median(stats, &Took::seconds);
    std::printf("diff end to end        %8.3f s   %5.2fx load (goal <= 3.0x)\n", diffTime, diffTime / loadTime);
    std::printf("stats A end to end     %8.3f s   diff end to end is %.2fx this one load in a process\n", statsTime,
                diffTime / statsTime);
    std::printf("differences            %zu changed cells, %zu rows only in A, %zu only in B; diff exit %d\n",
                changedCells, onlyA, onlyB, WEXITSTATUS(diffStatus));
    std::printf("memory                 table %.1f MB, comparison peak %.1f MB   %5.2fx table (goal <= 0.3x)\n",
                double(tableBytes) / 1e6, double(peak) / 1e6, double(peak) / double(tableBytes));
    return 0;
}
