// Start-up to the first painted window, one full repaint of a maximised 1920 x 1080 window over a
// 1M-line file, offscreen; then, timed in one run against `kivviewer-cli stats` on the same file:
// from the open dialog's Enter to the painted grid, and from Enter in the filter box to the
// repainted grid; then opening, moving and closing the side panes on that report, each step with
// the longest event the window's thread handled meanwhile (goal: none over 100 ms).
//   bench_window [--benchmark_...]      (generates /tmp/kiv-window-1M.csv with kiv-genreport once)
#include "KivApplication.h"
#include "KivMain.h"
#include "PartPane.h"
#include "PlotPane.h"
#include "SidePanes.h"
#include "StyleManager.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString BigFile = QStringLiteral("/tmp/kiv-window-1M.csv");

// Times every event handled at the top of the event loop: one step of the window's thread.
class TimedApplication : public KivApplication {
  public:
    using KivApplication::KivApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++) {
            const bool handled = KivApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = KivApplication::notify(receiver, event);
        longest = std::max(longest, double(timer.nsecsElapsed()) / 1e6);
        --depth_;
        return handled;
    }
    double longest = 0;

  private:
    int depth_ = 0;
};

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
    Form form(TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false});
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

// Runs the event loop until the grid has painted with done() true.
class PaintWait : public QObject {
  public:
    PaintWait(QWidget* viewport, std::function<bool()> done) : done_(std::move(done)) {
        viewport->installEventFilter(this);
    }
    void Run() { loop_.exec(); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && done_())
            QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
        return false;
    }

  private:
    std::function<bool()> done_;
    QEventLoop loop_;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The window's own cost beside the command-line tool's load of the same file.
void CompareWithCli(int runs) {
    std::vector<double> cli, open, filter;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess cliRun;
        cliRun.setStandardOutputFile(QProcess::nullDevice());
        cliRun.start(QStringLiteral(KIV_BIN_DIR "/kivviewer-cli"), {QStringLiteral("stats"), BigFile});
        cliRun.waitForFinished(-1);
        cli.push_back(t.nsecsElapsed() / 1e6);
    }
    TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}});
    form.resize(1280, 800);
    ShowAndWaitForPaint(form);
    for (int i = 0; i < runs; ++i) {
        form.CloseFile();
        QCoreApplication::processEvents();
        PaintWait painted(form.DBGrid->viewport(),
                          [&] { return !form.Loading() && form.Cds.RecordCount() > 0; });
        QElapsedTimer t;
        t.start();
        form.OpenFile(BigFile); // what the open command does once the dialog returns
        painted.Run();
        open.push_back(t.nsecsElapsed() / 1e6);
    }
    form.activateWindow();
    form.FilterEdit->setFocus();
    QCoreApplication::processEvents();
    for (int i = 0; i < 2 * runs; ++i) {
        const QString text = i % 2 ? QString() : QStringLiteral("CIR");
        form.FilterEdit->setText(text);
        PaintWait painted(form.DBGrid->viewport(), [&] { return form.Cds.Filter() == text.toStdString(); });
        QElapsedTimer t;
        t.start();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(form.FilterEdit, &enter);
        painted.Run();
        filter.push_back(t.nsecsElapsed() / 1e6);
    }
    // Where the filter's time goes: the session's filter (the table, the view's reset and the kept
    // place, in one step since the session owns the rows), the cursor, one synchronous repaint.
    std::vector<double> table, cursor, paint;
    for (int i = 0; i < 2 * runs; ++i) {
        QElapsedTimer t;
        t.start();
        form.Session().SetFilter(i % 2 ? "" : "CIR");
        const double b = t.nsecsElapsed() / 1e6;
        form.DBGrid->setCurrentIndex(form.CdsModel->index(0, 0));
        const double c = t.nsecsElapsed() / 1e6;
        form.DBGrid->viewport()->repaint();
        const double d = t.nsecsElapsed() / 1e6;
        table.push_back(b), cursor.push_back(c - b), paint.push_back(d - c);
        QCoreApplication::processEvents();
    }
    const double c = Median(cli), o = Median(open), f = Median(filter);
    std::printf(
        "1M lines, median of %d: kivviewer-cli stats %.0f ms; open to painted grid %.0f ms (%.2fx the CLI, "
        "goal <= 1.3x); filter Enter to repainted grid %.1f ms (goal <= 30 ms)\n",
        runs, c, o, o / c, f);
    std::printf(
        "  filter's parts (median): table and view reset %.1f ms, cursor %.1f ms, repaint %.1f ms\n",
        Median(table), Median(cursor), Median(paint));
}

// The panes on the 1M report: each step from the call until the open panes show it all, with the
// call's own time and the longest event handled until then.
void MeasurePanes(TimedApplication& app) {
    TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}});
    form.resize(1600, 1000);
    ShowAndWaitForPaint(form);
    form.OpenFile(BigFile);
    while (form.Loading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    SidePanes& panes = *form.Panes;
    const auto settled = [&] {
        return (!panes.IsOpen(SidePanes::Plot) || panes.PlotView().Settled()) &&
               (!panes.IsOpen(SidePanes::Part) || panes.PartView().Settled());
    };
    const auto step = [&](const char* name, const std::function<void()>& change) {
        QElapsedTimer timer;
        timer.start();
        app.longest = 0;
        change();
        const double call = double(timer.nsecsElapsed()) / 1e6;
        while (!settled())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("  %-26s call %6.1f ms, to drawn %7.0f ms, longest step %6.1f ms\n", name, call,
                    double(timer.nsecsElapsed()) / 1e6, std::max(app.longest, call));
    };
    std::printf("side panes on 1M lines (goal: no step over 100 ms):\n");
    step("open the plot", [&] { panes.SetOpen(SidePanes::Plot, true); });
    step("open the part view", [&] { panes.SetOpen(SidePanes::Part, true); });
    step("part view below", [&] { panes.SetBelow(SidePanes::Part, true); });
    step("part view beside", [&] { panes.SetBelow(SidePanes::Part, false); });
    step("close the plot", [&] { panes.SetOpen(SidePanes::Plot, false); });
    step("close the part view", [&] { panes.SetOpen(SidePanes::Part, false); });
    // The other order: whose step is the long one.
    step("open the part view alone", [&] { panes.SetOpen(SidePanes::Part, true); });
    step("open the plot beside it", [&] { panes.SetOpen(SidePanes::Plot, true); });
    step("close both", [&] {
        panes.SetOpen(SidePanes::Plot, false);
        panes.SetOpen(SidePanes::Part, false);
    });
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer cold;
    cold.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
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
    if (qEnvironmentVariableIsEmpty("KIV_BENCH_PANES_ONLY")) CompareWithCli(5);
    MeasurePanes(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
