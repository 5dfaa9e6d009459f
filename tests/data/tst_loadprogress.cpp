// A load's progress and its cancellation, on files big enough to be split by several threads.
#include "LoadError.h"
#include "MeasurementTable.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace kiv;

namespace {

// Lines of every kind, text blocks included, many chunks long.
QByteArray Report(int lines) {
    QByteArray text;
    for (int n = 0; n < lines; ++n) {
        // Every tenth line is a TXT whose count of 2 puts the next two lines into a text block. Of
        // the other lines, multiples of 3 are CIR and the rest PT, e.g. 10 TXT, 11 PT, 12 CIR.
        if (n % 10 == 0)
            text += "TXT,T" + QByteArray::number(n) + ",,,,,,,,2\r\n";
        else
            text += (n % 3 ? "PT,P" : "CIR,C") + QByteArray::number(n) + ",1.5,2.5,3.5\r\n";
    }
    return text;
}

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath("report.csv");
    QFile file(path);
    // An empty path means the file could not be opened or was written short; callers check
    // isEmpty.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

// What a failed load must leave alone: rows, filter, view and current record.
QStringList State(const MeasurementTable& table) {
    QStringList state{table.Filter().c_str(), QString::number(table.RecNo())};
    for (size_t i = 0; i < table.RecordCount(); ++i)
        state << QString::fromStdString(std::string(table.Record(i).Text(MeasurementTable::FeatNameField)));
    return state;
}

} // namespace

class TestLoadProgress : public QObject {
    Q_OBJECT
  private slots:
    void cancelKeepsTheTable_data();
    void cancelKeepsTheTable();
    void progressGrowsToTheTotals();
};

void TestLoadProgress::cancelKeepsTheTable_data() {
    QTest::addColumn<bool>("before");
    QTest::addColumn<quint64>("cancelAtRows");
    QTest::addColumn<bool>("splitEverything");
    // When cancelling before the load, the row threshold is not needed and is set to the largest
    // value. A threshold of 5 cancels after a few rows. 3000 is the report's full row count, so
    // rows reaches 3000 and the load must still throw and keep the table.
    QTest::newRow("before reading") << true << quint64(UINT64_MAX) << false;
    QTest::newRow("while splitting") << false << quint64(5) << false;
    QTest::newRow("when every row is built") << false << quint64(3000) << true;
}

void TestLoadProgress::cancelKeepsTheTable() {
    QFETCH(bool, before);
    QFETCH(quint64, cancelAtRows);
    QFETCH(bool, splitEverything);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, Report(3000));
    QVERIFY(!path.isEmpty());
    MeasurementTable table;
    // Four rows; the CIR filter shows rows 2 and 3, and Locate(3) makes the second shown row
    // current, so State records a non-zero RecNo.
    table.LoadFromBytes(ByteBuffer("PT,P1\nCIR,C2\nCIR,C3\nLN,L4\n"));
    table.SetFilter("CIR");
    QVERIFY(table.Locate(3));
    const QStringList kept = State(table);

    LoadProgress progress;
    if (before) progress.RequestCancel();
    progress.cancelAtRows = cancelAtRows;
    // Two threads and 256-byte chunks cut the 3000-line report, tens of kilobytes long, into some
    // hundreds of chunks.
    QVERIFY_THROWS_EXCEPTION(LoadCancelled,
                             table.LoadFromFile(path.toStdString(), ',', &progress, LoadOptions{2, 256}));
    QCOMPARE(State(table), kept);
    QCOMPARE(progress.rows == 3000, splitEverything);
    if (before) QCOMPARE(progress.bytesDone.load(), 0u);
}

// A watcher on another thread sees bytes and rows only grow, and the finished load at the totals.
void TestLoadProgress::progressGrowsToTheTotals() {
    QTemporaryDir dir;
    const QByteArray bytes = Report(60000);
    const QString path = WriteFile(dir, bytes);
    QVERIFY(!path.isEmpty());
    MeasurementTable table;
    LoadProgress progress;
    std::atomic<bool> done{false};
    bool failed = false;
    // The load runs on its own thread while this thread polls the atomics; failed is read only
    // after join, which orders the two threads' accesses.
    std::thread load([&] {
        try {
            table.LoadFromFile(path.toStdString(), ',', &progress, LoadOptions{2, 4096});
        } catch (...) {
            failed = true;
        }
        done = true;
    });
    uint64_t bytesSeen = 0, rowsSeen = 0;
    bool grew = true;
    while (!done) {
        const uint64_t rows = progress.rows, bytesDone = progress.bytesDone;
        // grew becomes false for good once any snapshot sees rows or bytesDone shrink, or
        // bytesDone pass the file size.
        grew = grew && rows >= rowsSeen && bytesDone >= bytesSeen && bytesDone <= uint64_t(bytes.size());
        rowsSeen = rows;
        bytesSeen = bytesDone;
    }
    load.join();
    QVERIFY(!failed);
    QVERIFY(grew);
    // After the full load, bytesDone reaches bytesTotal, which is the file size, and rows equals
    // the 60000 lines.
    QCOMPARE(progress.bytesTotal.load(), uint64_t(bytes.size()));
    QCOMPARE(progress.bytesDone.load(), uint64_t(bytes.size()));
    QCOMPARE(progress.rows.load(), uint64_t(60000));
    QCOMPARE(table.TotalRowCount(), size_t(60000));
}

QTEST_APPLESS_MAIN(TestLoadProgress)
#include "tst_loadprogress.moc"
