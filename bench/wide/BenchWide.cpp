// Wide reports: find "not found" with a digits-only needle against a letters-only one and against
// loading the same report; a full-HD repaint with three frozen columns against none.
//   bench_wide [--benchmark_...]   (KIV_WIDE_LINES lines, default 3000000, generated once into
//                                   /tmp/kiv-wide-N.csv with kiv-genreport)
#include "KivApplication.h"
#include "KivMain.h"
#include "StyleManager.h"
#include "TableSearch.h"

#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The path follows KIV_WIDE_LINES as given. Unset, it is /tmp/kiv-wide-3000000.csv.
QString BigFile() {
    const QByteArray lines = qgetenv("KIV_WIDE_LINES");
    return QStringLiteral("/tmp/kiv-wide-%1.csv").arg(lines.isEmpty() ? QByteArray("3000000") : lines);
}

std::string ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Loaded once, on the first call, and shared by the find benchmarks, so their timings leave the
// load out.
kiv::MeasurementTable& Table() {
    static kiv::MeasurementTable table = [] {
        kiv::MeasurementTable t;
        t.LoadFromBytes(kiv::ByteBuffer(ReadAll(BigFile())));
        return t;
    }();
    return table;
}

// The file is read once before the loop. Each iteration loads a fresh table from the same bytes,
// and DoNotOptimize keeps the load from being optimised away.
void BM_Load(benchmark::State& state) {
    const std::string bytes = ReadAll(BigFile());
    for (auto _ : state) {
        kiv::MeasurementTable table;
        table.LoadFromBytes(kiv::ByteBuffer(bytes));
        benchmark::DoNotOptimize(table.TotalRowCount());
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Not found: every row is gone through, from the first.
void FindNotFound(benchmark::State& state, const char* needle) {
    const kiv::MeasurementTable& table = Table();
    const kiv::TableSearch search(needle, false);
    for (auto _ : state) {
        const kiv::SearchResult result =
            search.Find(table, kiv::TableCell{0, 0}, kiv::SearchDirection::Forward);
        // A hit would mean the pass did not cover every row, so it is reported as an error.
        if (result.cell) state.SkipWithError("the needle was found");
    }
    // Shows how many rows each pass went through.
    state.counters["rows"] = double(table.RecordCount());
}
void BM_FindDigitsNotFound(benchmark::State& state) {
    FindNotFound(state, "98765432");
}
void BM_FindLettersNotFound(benchmark::State& state) {
    FindNotFound(state, "qzqzq");
}
BENCHMARK(BM_FindDigitsNotFound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLettersNotFound)->Unit(benchmark::kMillisecond);

// One full repaint of a 1920 x 1080 grid scrolled right by four columns.
void Paint(benchmark::State& state, int frozen) {
    // Built once on first use and shared by both paint benchmarks: loaded in the foreground, kept
    // off screen and sized to full HD.
    static TKivMainForm* form = [] {
        auto* f = new TKivMainForm(
            TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false});
        f->OpenFile(BigFile());
        f->setAttribute(Qt::WA_DontShowOnScreen);
        f->show();
        f->resize(1920, 1080);
        QCoreApplication::processEvents();
        return f;
    }();
    // The left column is set to frozen + 4, so four scrollable columns are passed whatever the
    // frozen count. processEvents applies the scrolls before timing starts.
    form->DBGrid->SetFrozenColumns(frozen);
    form->DBGrid->SetLeftCol(frozen + 4);
    form->DBGrid->verticalScrollBar()->setValue(1000);
    QCoreApplication::processEvents();
    // repaint paints at once rather than queueing, so each iteration times a whole paint.
    for (auto _ : state)
        form->DBGrid->viewport()->repaint();
}
void BM_PaintFullHdNoFrozen(benchmark::State& state) {
    Paint(state, 0);
}
void BM_PaintFullHdThreeFrozen(benchmark::State& state) {
    Paint(state, 3);
}
BENCHMARK(BM_PaintFullHdNoFrozen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFullHdThreeFrozen)->Unit(benchmark::kMillisecond);
// Registered a second time, so the runs alternate no-frozen, three-frozen, no-frozen,
// three-frozen, and a drift in the machine's load shows on both.
BENCHMARK(BM_PaintFullHdNoFrozen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFullHdThreeFrozen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Offscreen only when the caller has not chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    KivApplication app(argc, argv);
    StyleManager::TrySetStyle(QString::fromLatin1(StyleManager::DefaultStyleName), false);
    const QString file = BigFile();
    // The line count is taken back from the file name. "/tmp/kiv-wide-3000000.csv" from the third
    // '-' field gives "3000000.csv", and up to the first '.' gives "3000000".
    const QString lines = file.section(u'-', 2).section(u'.', 0, 0);
    if (!QFile::exists(file) &&
        QProcess::execute(QStringLiteral(KIV_BIN_DIR "/kiv-genreport"),
                          {lines, QStringLiteral("1"), QStringLiteral("ansi"), file}) != 0) {
        std::fprintf(stderr, "cannot generate %s\n", qPrintable(file));
        return 1;
    }
    // The report is generated before this, so it exists before any benchmark reads it.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
