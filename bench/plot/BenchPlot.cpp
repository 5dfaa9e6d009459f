// The plot in one run against QCustomPlot on the same points, and against the report's own load:
//   bench_plot [ROUNDS=5]     (generates /tmp/kiv-plot-1M.csv and /tmp/kiv-plot-10M.csv once)
// 1. A scatter of unsorted X (X against Z) over a 1M-line report: both from the same points to the
//    painted picture (ours: fit, sort into pixels, draw; QCustomPlot: setData, rescale, replot);
//    our reading of the points from the table's text, done once per change of the shown rows, apart.
// 2. A line over ROWNO (ROWNO against Z) over the 10M-line report: ours with lines, QCustomPlot's
//    graph with its adaptive sampling.
// 3. The pane on the 10M report: open to drawn against the load, a re-bin after a zoom, a pick,
//    and the memory the open plot adds against the table's own.
#include "PlotOpPainter.h"
#include "PlotPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <qcustomplot.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace kiv;

namespace {

constexpr int Width = 1200, Height = 800;

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MedianOf(int rounds, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(Seconds(work));
    return Median(times);
}

// Resident memory in MiB from /proc/self/status: "VmRSS" now, "VmHWM" the peak.
double MemoryMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) / 1024;
    return 0;
}

// Page faults so far: first touches of fresh memory, which cost much on a virtual machine.
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

bool Generate(const QString& path, const char* lines) {
    return QFile::exists(path) ||
           QProcess::execute(QStringLiteral(KIV_BIN_DIR "/kiv-genreport"),
                             {QString::fromLatin1(lines), QStringLiteral("1"), QStringLiteral("ansi"), path}) == 0;
}

// Ours from the points read (the numbers are read from the text once per change of the shown
// rows, as the pane does): fitted, sorted into pixels, drawn, painted into an image.
// Each side paints into `image`: a picture kept from one round to the next, as a window's is, or
// a fresh one per round when it is null.
QImage OursPicture(Plot& plot, QImage image = {}) {
    const long faults0 = MinorFaults();
    const double fit = Seconds([&] { plot.FitAll(); });
    const long faults1 = MinorFaults();
    std::vector<PlotOp> ops;
    const double draw = Seconds([&] { ops = plot.Draw(); });
    const long faults2 = MinorFaults();
    if (image.isNull()) image = QImage(Width, Height, QImage::Format_RGB32);
    const double paint = Seconds([&] {
        QPainter painter(&image);
        PaintPlotOps(painter, ops);
    });
    if (getenv("KIV_BENCH_STEPS"))
        std::fprintf(stderr, "  fit+sort %.1f ms (%ld faults), draw %.1f ms (%ld), paint %.1f ms (%ld)\n", fit * 1e3,
                     faults1 - faults0, draw * 1e3, faults2 - faults1, paint * 1e3, MinorFaults() - faults2);
    return image;
}

Plot OursPlot(const MeasurementTable& table, int xField, bool lines) {
    PlotPoints points(xField, {5});
    points.AddAllShownRows(table);
    Plot plot(std::move(points));
    plot.SetLines(lines);
    plot.Resize(Width, Height);
    return plot;
}

QImage TheirsPicture(const QVector<double>& keys, const QVector<double>& values, bool lines, bool sorted,
                     QImage image = {}) {
    QCustomPlot plot;
    plot.resize(Width, Height);
    QCPGraph* graph = plot.addGraph();
    if (lines) {
        graph->setLineStyle(QCPGraph::lsLine);
        graph->setAdaptiveSampling(true);
    } else {
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, 3));
    }
    graph->setData(keys, values, sorted);
    plot.rescaleAxes();
    if (image.isNull()) image = QImage(Width, Height, QImage::Format_RGB32);
    QCPPainter painter(&image);
    plot.toPainter(&painter, Width, Height);
    painter.end();
    return image;
}

// The same points QCustomPlot is given: what our core reads from the table.
void PointsOf(const MeasurementTable& table, int xField, QVector<double>& keys, QVector<double>& values) {
    PlotPoints points(xField, {5});
    points.AddAllShownRows(table);
    keys.resize(qsizetype(points.Size()));
    values.resize(qsizetype(points.Size()));
    for (size_t i = 0; i < points.Size(); ++i) {
        keys[qsizetype(i)] = points.X(i);
        values[qsizetype(i)] = points.Y(i);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString small = QStringLiteral("/tmp/kiv-plot-1M.csv"), big = QStringLiteral("/tmp/kiv-plot-10M.csv");
    if (!Generate(small, "1000000") || !Generate(big, "10000000")) {
        std::fprintf(stderr, "cannot generate the reports\n");
        return 1;
    }
    std::printf("load average at start: %.2f (2 cores)\n", LoadAverage());
    {
        MeasurementTable table;
        table.LoadFromFile(small.toStdString());
        QVector<double> keys, values;
        PointsOf(table, 3, keys, values);
        const double read = Seconds([&] { OursPlot(table, 3, false); });
        Plot plot = OursPlot(table, 3, false);
        // Interleaved, so that both see the same load. First into pictures kept from round to
        // round, as a window paints: the measure. Then into a fresh picture each round, whose
        // first touch of its pages costs both sides the same.
        QImage oursImage(Width, Height, QImage::Format_RGB32), theirsImage(Width, Height, QImage::Format_RGB32);
        oursImage.fill(Qt::white);
        theirsImage.fill(Qt::white);
        std::vector<double> ours, theirs, oursFresh, theirsFresh;
        for (int i = 0; i < rounds; ++i) {
            ours.push_back(Seconds([&] { oursImage = OursPicture(plot, std::move(oursImage)); }));
            theirs.push_back(Seconds([&] { theirsImage = TheirsPicture(keys, values, false, false, std::move(theirsImage)); }));
        }
        for (int i = 0; i < rounds; ++i) {
            oursFresh.push_back(Seconds([&] { OursPicture(plot); }));
            theirsFresh.push_back(Seconds([&] { TheirsPicture(keys, values, false, false); }));
        }
        std::printf("scatter, unsorted X, %lld points: ours %.1f ms, QCustomPlot %.1f ms (both from the points, each "
                    "into its kept picture); ours/theirs %.3f (target at most 0.05); reading the points from the text "
                    "%.1f ms\n",
                    (long long)keys.size(), Median(ours) * 1e3, Median(theirs) * 1e3, Median(ours) / Median(theirs),
                    read * 1e3);
        std::printf("  the same into a fresh picture each round: ours %.1f ms, QCustomPlot %.1f ms; ours/theirs %.3f\n",
                    Median(oursFresh) * 1e3, Median(theirsFresh) * 1e3, Median(oursFresh) / Median(theirsFresh));
    }
    if (getenv("KIV_BENCH_SCATTER_ONLY")) return 0; // for profiling the scatter alone

    const double base = MemoryMiB("VmRSS");
    MeasurementTable table;
    const double load = Seconds([&] { table.LoadFromFile(big.toStdString()); });
    const double tableMiB = MemoryMiB("VmRSS") - base;
    std::printf("10M report: load %.2f s, table %.0f MiB\n", load, tableMiB);
    {
        QVector<double> keys, values;
        PointsOf(table, 0, keys, values);
        const double read = Seconds([&] { OursPlot(table, 0, true); });
        Plot plot = OursPlot(table, 0, true);
        std::vector<double> ours, theirs;
        for (int i = 0; i < std::min(rounds, 3); ++i) {
            ours.push_back(Seconds([&] { OursPicture(plot); }));
            theirs.push_back(Seconds([&] { TheirsPicture(keys, values, true, true); }));
        }
        std::printf("line over ROWNO, %lld points: ours %.1f ms, QCustomPlot adaptive sampling %.1f ms (both from "
                    "the points); ours/theirs %.3f (target at most 1.0); reading the points from the text %.1f ms\n",
                    (long long)keys.size(), Median(ours) * 1e3, Median(theirs) * 1e3, Median(ours) / Median(theirs),
                    read * 1e3);
    }

    const double beforePlot = MemoryMiB("VmRSS");
    PlotPane pane(table);
    pane.resize(Width, Height);
    const double open = Seconds([&] {
        pane.show();
        // Read in steps and drawn on the pane's thread: done once the last picture is shown.
        while (!pane.Settled())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pane.Canvas()->repaint();
    });
    std::printf("open to drawn: %.2f s = %.2f x the load (target at most 0.5)\n", open, open / load);
    const double plotMiB = MemoryMiB("VmRSS") - beforePlot;
    std::printf("open plot of %zu points: %.0f MiB = %.2f x the table's %.0f MiB (target at most 0.5); peak %.0f MiB\n",
                pane.CurrentPlot().Points().Size(), plotMiB, plotMiB / tableMiB, tableMiB, MemoryMiB("VmHWM"));

    Plot& plot = const_cast<Plot&>(pane.CurrentPlot());
    const CellRect area = plot.Axes().Area();
    const double cx = (area.Left + area.Right) / 2.0, cy = (area.Top + area.Bottom) / 2.0;
    const double rebin = MedianOf(rounds, [&] { plot.ZoomAt(cx, cy, 0.8); });
    std::printf("re-bin after a zoom: %.1f ms (target at most 100)\n", rebin * 1e3);
    plot.FitAll();
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> x(area.Left, area.Right), y(area.Top, area.Bottom);
    std::vector<double> picks;
    for (int i = 0; i < 200; ++i) {
        const double px = x(rng), py = y(rng);
        picks.push_back(Seconds([&] { plot.PickRow(px, py); }));
    }
    const double select = Seconds([&] { plot.RowsIn({area.Left, area.Top, (area.Left + area.Right) / 2, area.Bottom}); });
    std::printf("pick: median %.3f ms, slowest %.3f ms (target at most 15); rectangle over half the plot %.0f ms\n",
                Median(picks) * 1e3, *std::max_element(picks.begin(), picks.end()) * 1e3, select * 1e3);
    std::printf("load average at end: %.2f (2 cores)\n", LoadAverage());
    return 0;
}
