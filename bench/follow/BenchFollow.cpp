// Following a growing 10M-line report: 1,000 lines appended, from the write to the rows in the
// table and to the grid's model told of them, against a whole load of the same report (the peer:
// what following cost before, and what reading it whole still costs).
//   bench_follow [LINES=10000000] [ROUNDS=20]    (generates /tmp/kiv-follow-LINES.csv once)
// The watch's wait for a quiet moment (at most FileWatch::ReportWithinMs) is left out: the change
// is announced as soon as it is written, so the figure is the work a growth costs.
#include "FileWatch.h"
#include "MeasurementFile.h"
#include "MeasurementTableModel.h"
#include "ReportSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// Runs the event loop until the condition holds or the time is up.
template <typename Condition> bool WaitFor(Condition done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done()) QThread::usleep(100);
    }
    return done();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString lines = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("10000000");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const QString report = QStringLiteral("/tmp/kiv-follow-%1.csv").arg(lines);
    // Fresh each run: the rounds append to it.
    if (QProcess::execute(QStringLiteral(KIV_BIN_DIR "/kiv-genreport"),
                          {lines, QStringLiteral("1"), QStringLiteral("ansi"), report}) != 0)
        return 1;
    std::printf("load average before: %.2f\n", LoadAverage());

    // The peer: one whole load of the report, as the session's load reads it.
    std::vector<double> wholeMs;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        kiv::MeasurementTable table;
        table.LoadFromFile(QFile::encodeName(report).toStdString());
        wholeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    ReportSession session;
    session.SetBackground(false);
    session.Open(report);
    MeasurementTableModel model(session.Table());
    QObject::connect(&session, &ReportSession::rowsAppended, &model,
                     [&model](size_t first, size_t count) { model.RowsAppended(first, count); });
    QElapsedTimer sinceWrite;
    double toTable = -1, toModel = -1;
    QObject::connect(&session, &ReportSession::rowsAppended, &app,
                     [&] { toTable = double(sinceWrite.nsecsElapsed()) / 1e6; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &app,
                     [&] { toModel = double(sinceWrite.nsecsElapsed()) / 1e6; });

    std::string block;
    for (int i = 0; i < 1000; ++i)
        block += "PT,P" + std::to_string(i) + ",12.3456,-45.6789,7.8901,0.0000,0.0000,1.0000\r\n";
    std::vector<double> tableMs, modelMs;
    bool exact = true;
    for (int round = 0; round < rounds; ++round) {
        const size_t rowsBefore = session.Table().TotalRowCount();
        toTable = toModel = -1;
        sinceWrite.start();
        {
            QFile file(report);
            if (!file.open(QIODevice::Append | QIODevice::Unbuffered) ||
                file.write(block.data(), qint64(block.size())) != qint64(block.size()))
                return 1;
        }
        emit session.Watch().changed(report);
        if (!WaitFor([&] { return toModel >= 0; }, 10000)) return 1;
        exact = exact && session.Table().TotalRowCount() == rowsBefore + 1000;
        tableMs.push_back(toTable);
        modelMs.push_back(toModel);
        // The watch's own notice of the write comes within its quiet time and finds nothing new.
        WaitFor([] { return false; }, 800);
    }
    // The core alone, on this thread: what was appended read and split into a table of the report.
    std::vector<double> coreMs;
    {
        const std::string file = QFile::encodeName(report).toStdString();
        kiv::MeasurementTable table;
        kiv::FileIdentity known;
        table.LoadFromFile(file, ',', nullptr, {}, &known);
        for (int round = 0; round < rounds; ++round) {
            QFile out(report);
            if (!out.open(QIODevice::Append | QIODevice::Unbuffered) ||
                out.write(block.data(), qint64(block.size())) != qint64(block.size()))
                return 1;
            out.close();
            QElapsedTimer timer;
            timer.start();
            kiv::FileIdentity read;
            const auto appended = kiv::ReadAppended(file, known, table.FileHead(), table.FileTail(), &read);
            if (!appended || !table.AppendFileBytes(*appended)) return 1;
            coreMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            known = read;
        }
        exact = exact && table.TotalRowCount() == session.Table().TotalRowCount() + size_t(rounds) * 1000;
    }
    const double whole = Median(wholeMs);
    std::printf("whole load of %s lines: median %.1f ms (3 runs)\n", qPrintable(lines), whole);
    std::printf("1,000 lines appended, %d rounds: write -> rows in table median %.2f ms, max %.2f ms (%.3f %% "
                "of a whole load)\n",
                rounds, Median(tableMs), *std::max_element(tableMs.begin(), tableMs.end()),
                100 * Median(tableMs) / whole);
    std::printf("                                 write -> model signalled median %.2f ms, max %.2f ms (%.3f %%)\n",
                Median(modelMs), *std::max_element(modelMs.begin(), modelMs.end()), 100 * Median(modelMs) / whole);
    std::printf("core alone (read what was appended, split it into the table): median %.2f ms, max %.2f ms "
                "(%.3f %%)\n",
                Median(coreMs), *std::max_element(coreMs.begin(), coreMs.end()), 100 * Median(coreMs) / whole);
    // The first append after a load is where the table's blocks would have to grow.
    std::printf("first append after the load: write -> rows in table %.2f ms, core alone %.2f ms\n", tableMs.front(),
                coreMs.front());
    std::printf("rows after the rounds as expected: %s\n", exact ? "yes" : "NO");
    std::printf("load average after: %.2f\n", LoadAverage());
    QFile::remove(report);
    return exact ? 0 : 1;
}
