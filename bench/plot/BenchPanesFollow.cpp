// The plot and the part view beside a followed report, offscreen: opening both against the
// report's load, then rounds of 1,000 appended lines, each until both panes show them, with the
// longest step the window's thread took (the longest event handled, at the top of the event loop).
//   bench_panes_follow [LINES=10000000] [ROUNDS=10]   (generates /tmp/kiv-panes-LINES.csv once)
// Builds against any version of the panes, so the same file measures before and after a change.
#include "FileWatch.h"
#include "PartPane.h"
#include "PlotPane.h"
#include "ReportSession.h"

#include <QApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times every event handled at the top of the event loop: one step of the window's thread.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;
    // Each event delivery passes through here. A delivery that happens while another is being
    // handled (depth_ already above 0) goes straight through untimed. Only the outermost event is
    // timed, so one reading is one step of the window's thread, nested work included.
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const int type = int(event->type()); // the event may be gone after it is handled
        const bool handled = QApplication::notify(receiver, event);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        // Steps over 50 ms are listed on stderr only when KIV_BENCH_STEPS is set, with the event's
        // type number and the receiver's class.
        if (ms > 50 && getenv("KIV_BENCH_STEPS"))
            std::fprintf(stderr, "  step %.0f ms: event %d to %s\n", ms, type, receiver->metaObject()->className());
        --depth_;
        return handled;
    }
    // The longest top-level step in ms since main last set it to zero; main resets it before each
    // phase it measures.
    double longest = 0;

  private:
    int depth_ = 0;
};

// First field of /proc/loadavg, the one-minute load average; 0 if the file cannot be read.
double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// The requires-expression picks the branch at compile time, so the bench builds whether or not the
// pane has Settled().
template <typename Pane> bool PaneSettled(Pane& pane) {
    if constexpr (requires { pane.Settled(); })
        return pane.Settled();
    else
        return true; // made every picture before the handler returned
}

// Prints nothing for a pane type without Work().
template <typename Pane> void PrintWork(Pane& pane) {
    if constexpr (requires { pane.Work(); }) {
        const auto work = pane.Work();
        std::printf("plot work so far: %zu points fitted, %zu sorted into pixels, %zu pictures\n", work.pointsFitted,
                    work.pointsSorted, work.pictures);
    }
}

// Pumps events in slices of up to 5 ms and sleeps 200 µs between slices while the condition is
// still false. It returns done() once more at the end, so a condition met right at the deadline
// still counts.
template <typename Condition> bool WaitFor(Condition done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done()) QThread::usleep(200);
    }
    return done();
}

// For an even count this gives the upper of the two middle values: {3,1,4,2} sorts to {1,2,3,4},
// index 2, so 3. An empty list gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application object is built, since the platform is chosen when it is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    const QString lines = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("10000000");
    // A count that is zero or not a number becomes 1, so longest and total are never empty when
    // their max_element is taken.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const QString report = QStringLiteral("/tmp/kiv-panes-%1.csv").arg(lines);
    const QString work = report + QStringLiteral(".grown.csv");
    // The source report is made once per LINES and reused. The grown copy is made afresh each run,
    // so lines appended in an earlier run do not carry over.
    if (!QFile::exists(report) && QProcess::execute(QStringLiteral(KIV_BIN_DIR "/kiv-genreport"),
                                                    {lines, QStringLiteral("1"), QStringLiteral("ansi"), report}) != 0)
        return 1;
    QFile::remove(work);
    if (!QFile::copy(report, work)) return 1;
    std::printf("load average before: %.2f (2 cores)\n", LoadAverage());

    ReportSession session;
    // With background loading off, the time Open takes is used as the report's load.
    session.SetBackground(false);
    QElapsedTimer timer;
    timer.start();
    session.Open(work);
    const double load = double(timer.nsecsElapsed()) / 1e6;

    kiv::PlotPane plot(session.Table());
    kiv::PartPane part(session.Table());
    for (QWidget* pane : {static_cast<QWidget*>(&plot), static_cast<QWidget*>(&part)})
        pane->resize(900, 700);
    // Both panes follow the session. A reset reloads their rows, and an append hands them the
    // first new row and the count.
    QObject::connect(&session, &ReportSession::rowsReset, &plot, [&] { plot.ReloadRows(); });
    QObject::connect(&session, &ReportSession::rowsAppended, &plot,
                     [&](size_t first, size_t count) { plot.AppendRows(first, count); });
    QObject::connect(&session, &ReportSession::rowsReset, &part, [&] { part.ReloadRows(); });
    QObject::connect(&session, &ReportSession::rowsAppended, &part,
                     [&](size_t first, size_t count) { part.AppendRows(first, count); });
    // The plot goes through PaneSettled because not every plot pane has Settled(); the part pane's
    // is called directly.
    const auto settled = [&] { return PaneSettled(plot) && part.Settled(); };

    app.longest = 0;
    timer.start();
    // The shows are queued, so they run as steps inside the event loop where notify times them,
    // while the timer is already running.
    QMetaObject::invokeMethod(&app, [&] { plot.show(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&app, [&] { part.show(); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    // Waits up to ten minutes for both panes to be drawn.
    if (!WaitFor(settled, 600000)) return 1;
    const double open = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%s lines: load %.0f ms; plot and part view open to drawn %.0f ms (%.2f x the load), longest "
                "window step %.0f ms; %zu plot points\n",
                qPrintable(lines), load, open, open / load, app.longest, plot.CurrentPlot().Points().Size());

    // One block of 1,000 lines with CRLF endings, appended once per round.
    std::string block;
    for (int i = 0; i < 1000; ++i)
        block += "PT,P" + std::to_string(i) + ",12.3456,-45.6789,7.8901,0.0000,0.0000,1.0000\r\n";
    std::vector<double> longest, total;
    bool exact = true;
    for (int round = 0; round < rounds; ++round) {
        const size_t before = plot.CurrentPlot().Points().Size();
        {
            // The file is closed at the end of this scope, before the change is announced. A short
            // write ends the run with status 1.
            QFile file(work);
            if (!file.open(QIODevice::Append | QIODevice::Unbuffered) ||
                file.write(block.data(), qint64(block.size())) != qint64(block.size()))
                return 1;
        }
        app.longest = 0;
        timer.start();
        // The change notice is sent by hand, queued, so the round starts at a known moment and is
        // handled as a timed step.
        QMetaObject::invokeMethod(&app, [&] { emit session.Watch().changed(work); }, Qt::QueuedConnection);
        if (!WaitFor([&] { return settled() && plot.CurrentPlot().Points().Size() >= before + 1000; }, 60000))
            return 1;
        total.push_back(double(timer.nsecsElapsed()) / 1e6);
        longest.push_back(app.longest);
        // Stays true only if every round added exactly 1,000 plot points, no more.
        exact = exact && plot.CurrentPlot().Points().Size() == before + 1000;
        // The watch's own notice of the write comes within its quiet time and finds nothing new.
        WaitFor([] { return false; }, 800);
    }
    std::printf("1,000 lines appended, %d rounds: window's longest step median %.1f ms, max %.1f ms (goal <= 50); "
                "write to both panes drawn median %.0f ms, max %.0f ms\n",
                rounds, Median(longest), *std::max_element(longest.begin(), longest.end()), Median(total),
                *std::max_element(total.begin(), total.end()));
    PrintWork(plot);
    std::printf("plot points as expected after the rounds: %s\n", exact ? "yes" : "NO");
    std::printf("load average after: %.2f\n", LoadAverage());
    QFile::remove(work);
    // The exit status reports whether every round added exactly its lines.
    return exact ? 0 : 1;
}
