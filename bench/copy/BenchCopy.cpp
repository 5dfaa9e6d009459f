// Copying a whole 1M-line report: the text built from the table alone, and Ctrl+A then Ctrl+C in
// the grid (selection, text, clipboard) on the window's thread and aside, against loading the same
// file and against the old copy (one std::string, then a UTF-16 QString for the clipboard).
//   bench_copy [--benchmark_...]      (generates /tmp/kiv-copy-1M.csv with kiv-genreport once)
#include "ClipboardCopy.h"
#include "MeasurementTableModel.h"
#include "SelectionText.h"
#include "YornDBControls.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const QString BigFile = QStringLiteral("/tmp/kiv-copy-1M.csv");

std::string ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

kiv::MeasurementTable& Table() {
    static kiv::MeasurementTable table = [] {
        kiv::MeasurementTable t;
        t.LoadFromBytes(kiv::ByteBuffer(ReadAll(BigFile)));
        return t;
    }();
    return table;
}

void BM_LoadPeer(benchmark::State& state) {
    const std::string bytes = ReadAll(BigFile);
    for (auto _ : state) {
        kiv::MeasurementTable table;
        table.LoadFromBytes(kiv::ByteBuffer(bytes));
        benchmark::DoNotOptimize(table.TotalRowCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LoadPeer)->Unit(benchmark::kMillisecond);

void BM_SelectionTextAll(benchmark::State& state) {
    const kiv::MeasurementTable& table = Table();
    const kiv::CellBlock all{0, table.RecordCount() - 1, 0, kiv::MeasurementTable::LastTextField};
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = kiv::SelectionText(table, {&all, 1}, true);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_SelectionTextAll)->Unit(benchmark::kMillisecond);

// The process's resident memory now and at its peak since the last reset, in bytes (Linux).
struct Resident {
    double now = 0, peak = 0;
};
Resident ReadResident() {
    std::ifstream status("/proc/self/status");
    Resident r;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) r.now = std::stod(line.substr(6)) * 1024;
        if (line.starts_with("VmHWM:")) r.peak = std::stod(line.substr(6)) * 1024;
    }
    return r;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// What the user waits for after Ctrl+A, Ctrl+C: the selection, the text, the clipboard's copy.
// Aside: as a copy above the question's size runs (the answer given), until its text is on the
// clipboard. Peak: the memory the copy took beyond what the process held before, per byte of text.
void SelectAllCopyInGrid(benchmark::State& state, bool aside) {
    MeasurementTableModel model(Table());
    DataSource source;
    source.SetDataSet(&model);
    TyornDBGrid grid;
    grid.SetOptions(grid.Options() | dgMultiSelect);
    grid.SetDataSource(&source);
    grid.resize(1600, 900);
    grid.show();
    QCoreApplication::processEvents();
    ClipboardCopy& copier = grid.Copier();
    copier.AskAboveBytes = aside ? 0 : UINT64_MAX;
    copier.Confirm = [](uint64_t) { return true; };
    double peak = 0;
    for (auto _ : state) {
        QGuiApplication::clipboard()->clear();
        grid.clearSelection();
        const Resident before = ReadResident();
        ResetPeak();
        grid.selectAll();
        grid.CopySelection(false);
        while (copier.Running()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5); // as an idle event loop: the worker keeps the core
        }
        peak = std::max(peak, ReadResident().peak - before.now);
    }
    const double text =
        double(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size());
    state.counters["textMB"] = text / 1e6;
    state.counters["peakPerText"] = peak / text;
}
void BM_SelectAllCopyInGrid(benchmark::State& state) {
    SelectAllCopyInGrid(state, false);
}
void BM_SelectAllCopyAside(benchmark::State& state) {
    SelectAllCopyInGrid(state, true);
}

// The copy as it was before copies were quoted, cut in pieces and built aside: the whole text in
// one string, converted to UTF-16 for the clipboard. Its text is read from the table, which is
// faster than the model it once read through.
void BM_SelectAllCopyOldWay(benchmark::State& state) {
    const kiv::MeasurementTable& table = Table();
    const kiv::CellBlock all{0, table.RecordCount() - 1, 0, kiv::MeasurementTable::LastTextField};
    double peak = 0, text = 0;
    for (auto _ : state) {
        QGuiApplication::clipboard()->clear();
        const Resident before = ReadResident();
        ResetPeak();
        const std::string bytes = kiv::SelectionText(table, {&all, 1}, false);
        text = double(bytes.size());
        QGuiApplication::clipboard()->setText(QString::fromStdString(bytes));
        peak = std::max(peak, ReadResident().peak - before.now);
    }
    state.counters["textMB"] = text / 1e6;
    state.counters["peakPerText"] = peak / text;
}

BENCHMARK(BM_SelectAllCopyOldWay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllCopyInGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllCopyAside)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllCopyOldWay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllCopyInGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllCopyAside)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!QFile::exists(BigFile) && QProcess::execute(QStringLiteral(KIV_BIN_DIR "/kiv-genreport"),
                                                     {QStringLiteral("1000000"), QStringLiteral("1"),
                                                      QStringLiteral("ansi"), BigFile}) != 0) {
        std::fprintf(stderr, "cannot generate %s\n", qPrintable(BigFile));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
