// Readers of the open report off the window's thread and the changes of its rows: every change
// stops them first, growth the file makes by itself waits for them, and a change that fails still
// ends the views' reset with the rows as they were.
#include "FailingAllocation.h"
#include "FileWatch.h"
#include "HandlerEdge.h"
#include "ReportSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

namespace {

const QString Fixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");

QByteArray FixtureBytes() {
    QFile file(Fixture);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::Truncate) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | mode) && file.write(bytes) == bytes.size();
}

bool Open(ReportSession& session, const QString& path) {
    session.Open(path);
    return QTest::qWaitFor([&] { return !session.Loading(); }, 60000);
}

// A worker reading every row again and again, as an export does, until the session stops it.
// What the session showed when it stopped the worker is kept.
class RowReader {
  public:
    explicit RowReader(ReportSession& session) : session_(session) {
        registration_ = session.Readers().Register([this] {
            ++stops;
            Stop();
            rowsAtStop = session_.Table().TotalRowCount();
            bytesAtStop = session_.Table().FileBytes();
        });
        thread_ = std::thread([this, &table = session.Table()] {
            while (!stop_) {
                size_t bytes = 0;
                for (size_t row = 0; row < table.TotalRowCount(); ++row)
                    bytes += table.Row(row).Span().size() + table.Row(row).Text(kiv::MeasurementTable::TypeField).size();
                bytesSeen = bytes;
                ++passes;
            }
        });
    }
    ~RowReader() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        registration_.Release();
    }

    std::atomic<int> passes{0};
    std::atomic<size_t> bytesSeen{0};
    int stops = 0;
    size_t rowsAtStop = 0;
    uint64_t bytesAtStop = 0;

  private:
    ReportSession& session_;
    TableReaders::Registration registration_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

class TestTableReaders : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  private slots:
    void initTestCase() {
        HandlerEdge::SetReport([] {
            try {
                throw;
            } catch (const std::exception& e) {
                QFAIL(e.what());
            }
        });
    }

    void everyChangeStopsTheReadersFirst_data() {
        QTest::addColumn<QString>("change");
        for (const char* change : {"filter", "close", "reload", "open another", "growth read before the reader came"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void everyChangeStopsTheReadersFirst() {
        QFETCH(QString, change);
        const QString report = Path("read.csv");
        QVERIFY(Write(report, FixtureBytes()));
        ReportSession session;
        QVERIFY(Open(session, report));
        const size_t rowsBefore = session.Table().TotalRowCount();
        const uint64_t bytesBefore = session.Table().FileBytes();
        int aboutToReset = 0, reset = 0, appended = 0;
        connect(&session, &ReportSession::rowsAboutToReset, this, [&] { ++aboutToReset; });
        connect(&session, &ReportSession::rowsReset, this, [&] { ++reset; });
        connect(&session, &ReportSession::rowsAppended, this, [&] { ++appended; });

        std::optional<RowReader> reader;
        const bool growth = change == QLatin1String("growth read before the reader came");
        if (growth) {
            // The follow's read is under way when the reader starts: the rows still change then.
            QVERIFY(Write(report, "PT,P9\r\nCIR,C9\r\n", QIODevice::Append));
            emit session.Watch().changed(report);
            QVERIFY(session.Loading());
        }
        reader.emplace(session);
        // The growth may land before the reader's first pass: it stops the reader first all the same.
        QTRY_VERIFY(reader->passes > 0 || (growth && reader->stops > 0));
        if (change == QLatin1String("filter")) session.SetFilter("PT");
        if (change == QLatin1String("close")) session.Close();
        if (change == QLatin1String("reload")) session.Reload();
        if (change == QLatin1String("open another")) session.Open(Fixture);
        QTRY_VERIFY(!session.Loading());
        QTRY_VERIFY(aboutToReset + appended > 0);

        QCOMPARE(reader->stops, 1);
        QCOMPARE(reader->rowsAtStop, rowsBefore);
        QCOMPARE(reader->bytesAtStop, bytesBefore);
        QVERIFY(session.Readers().Empty());
        QCOMPARE(reset, aboutToReset);
    }

    // Rows the file gains are added once no reader reads the table any more.
    void growthWaitsForTheReaders() {
        const QString report = Path("growing.csv");
        QVERIFY(Write(report, FixtureBytes()));
        ReportSession session;
        QVERIFY(Open(session, report));
        const size_t rowsBefore = session.Table().TotalRowCount();
        std::optional<RowReader> reader(std::in_place, session);
        QTRY_VERIFY(reader->passes > 0);
        QVERIFY(Write(report, "PT,P9\r\nCIR,C9\r\n", QIODevice::Append));
        emit session.Watch().changed(report);
        QVERIFY(!session.Loading()); // not even read: the watch asks again later
        QCOMPARE(reader->stops, 0);
        QCOMPARE(session.Table().TotalRowCount(), rowsBefore);
        const size_t seen = reader->bytesSeen;
        reader.reset();
        QVERIFY(seen > 0);
        QTRY_COMPARE_WITH_TIMEOUT(session.Table().TotalRowCount(), rowsBefore + 2, 10000);
    }

    // Out of memory at any allocation of a filter: the views' reset still ends, and the rows,
    // filter and view stay as they were.
    void failedFilterEndsTheReset() {
        ReportSession session;
        QVERIFY(Open(session, Fixture));
        session.SetFilter("PT");
        const size_t shown = session.Table().RecordCount();
        const size_t total = session.Table().TotalRowCount();
        int aboutToReset = 0, reset = 0;
        connect(&session, &ReportSession::rowsAboutToReset, this, [&] { ++aboutToReset; });
        connect(&session, &ReportSession::rowsReset, this, [&] { ++reset; });
        int failures = 0;
        for (long fail = 0;; ++fail) {
            allocationsLeft = fail;
            try {
                session.SetFilter("P*");
                allocationsLeft = -1;
                break;
            } catch (const std::bad_alloc&) {
                allocationsLeft = -1;
                ++failures;
                QCOMPARE(reset, aboutToReset);
                QCOMPARE(session.Table().Filter(), std::string("PT"));
                QCOMPARE(session.Table().RecordCount(), shown);
                QCOMPARE(session.Table().TotalRowCount(), total);
            }
        }
        QVERIFY(failures > 0);
        QCOMPARE(reset, aboutToReset);
        QCOMPARE(session.Table().Filter(), std::string("P*"));
        QVERIFY(session.Table().RecordCount() > shown);
    }

    // A reader still registered when the session goes is stopped while the rows are there.
    void closingSessionStopsItsReaders() {
        std::optional<RowReader> reader;
        {
            ReportSession session;
            QVERIFY(Open(session, Fixture));
            reader.emplace(session);
            QTRY_VERIFY(reader->passes > 0);
        }
        QCOMPARE(reader->stops, 1);
        QVERIFY(reader->rowsAtStop > 0);
    }
};

QTEST_GUILESS_MAIN(TestTableReaders)
#include "tst_tablereaders.moc"
