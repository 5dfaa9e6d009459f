// Copying a whole 1M-line report: the text built from the table alone, and Ctrl+A then Ctrl+C in
// the grid (selection, text, clipboard), against loading the same file as the peer.
//   bench_copy [--benchmark_...]      (generates /tmp/kiv-copy-1M.csv with kiv-genreport once)
#include "MeasurementTableModel.h"
#include "SelectionText.h"
#include "YornDBControls.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QProcess>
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

// What the user waits for after Ctrl+A, Ctrl+C: the selection, the text, the clipboard's copy.
void BM_SelectAllCopyInGrid(benchmark::State& state) {
    MeasurementTableModel model(Table());
    DataSource source;
    source.SetDataSet(&model);
    TyornDBGrid grid;
    grid.SetOptions(grid.Options() | dgMultiSelect);
    grid.SetDataSource(&source);
    grid.resize(1600, 900);
    grid.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        grid.clearSelection();
        grid.selectAll();
        grid.CopySelection(false);
    }
    state.counters["chars"] = double(QGuiApplication::clipboard()->text().size());
}
BENCHMARK(BM_SelectAllCopyInGrid)->Unit(benchmark::kMillisecond);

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
