// Start-up to the first painted window, and one full repaint of a maximised 1920 x 1080 window over
// a 1M-line file, offscreen.
//   bench_window [--benchmark_...]      (generates /tmp/kiv-window-1M.csv with kiv-genreport once)
#include "KivApplication.h"
#include "KivMain.h"
#include "StyleManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const QString BigFile = QStringLiteral("/tmp/kiv-window-1M.csv");

// Waits until the grid has painted its cells once.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QWidget* viewport) { viewport->installEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void ShowAndWaitForPaint(TKivMainForm& form) {
    FirstPaint probe(form.DBGrid->viewport());
    form.show();
    while (!probe.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_StartUpToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}});
        ShowAndWaitForPaint(form);
    }
}
BENCHMARK(BM_StartUpToFirstPaint)->Unit(benchmark::kMillisecond);

// The window as it painted when every cell built the paint context afresh (its grid facts, a copy
// of the style's colours and the font's metrics): the same picture, the cost it had.
class PerCellContextForm : public TKivMainForm {
  public:
    explicit PerCellContextForm(Options options) : TKivMainForm(std::move(options)) {
        DBGrid->SetOnDrawColumnCell([this](TyornDBGrid& sender, QPainter& canvas, const QRect& rect,
                                           int dataCol, const TColumn& column, TGridDrawState state) {
            repaintContext_.Forget();
            DBGridDrawColumnCell(sender, canvas, rect, dataCol, column, state);
        });
    }
};

template <typename Form> void BM_FullRepaint1920x1080(benchmark::State& state) {
    Form form(TKivMainForm::Options{.useSettings = false, .onStep = {}});
    form.OpenFile(BigFile);
    form.resize(1920, 1080);
    ShowAndWaitForPaint(form);
    QWidget* viewport = form.DBGrid->viewport();
    for (auto _ : state)
        viewport->repaint(); // synchronous: every visible cell through the paint rule
    state.counters["rows"] = double(form.Cds.RecordCount());
}
BENCHMARK(BM_FullRepaint1920x1080<TKivMainForm>)
    ->Name("BM_FullRepaint1920x1080")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint1920x1080<PerCellContextForm>)
    ->Name("BM_FullRepaint1920x1080_ContextPerCell")
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer cold;
    cold.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    KivApplication app(argc, argv);
    StyleManager::TrySetStyle(QString::fromLatin1(StyleManager::DefaultStyleName), true);
    {
        TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}});
        ShowAndWaitForPaint(form);
        std::printf("cold start-up (application, style, window) to the first painted grid: %.1f ms\n",
                    cold.nsecsElapsed() / 1e6);
    }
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
