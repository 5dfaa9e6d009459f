// A load that runs out of memory at any allocation leaves the table exactly as it was: rows,
// filter, view and current record. Every allocation of the load is made to fail in turn.
#include "FailingAllocation.h"
#include "LoadError.h"
#include "MeasurementTable.h"

#include <QTest>

using namespace kiv;

namespace {

QStringList State(const MeasurementTable& table) {
    QStringList state{table.Filter().c_str(), QString::number(table.RecNo()),
                      QString::number(table.TotalRowCount())};
    for (size_t i = 0; i < table.RecordCount(); ++i)
        state << QString::fromStdString(std::string(table.Record(i).Text(MeasurementTable::FeatNameField)));
    return state;
}

} // namespace

class TestLoadFailure : public QObject {
    Q_OBJECT
  private slots:
    void failedAllocationKeepsTheTable_data();
    void failedAllocationKeepsTheTable();
};

void TestLoadFailure::failedAllocationKeepsTheTable_data() {
    QTest::addColumn<unsigned>("threads");
    QTest::newRow("one thread") << 1u;
    QTest::newRow("three threads") << 3u;
}

void TestLoadFailure::failedAllocationKeepsTheTable() {
    QFETCH(unsigned, threads);
    std::string file;
    for (int n = 0; n < 200; ++n)
        file += n % 7 ? "CIR,C" + std::to_string(n) + ",1,2\r\n" : "TXT,T,,,,,,,,1\r\n,more\r\n";
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer("PT,P1\nCIR,C2\nCIR,C3\nLN,L4\n"));
    table.SetFilter("CIR");
    QVERIFY(table.Locate(3));
    const QStringList kept = State(table);

    int failures = 0;
    for (long fail = 0;; ++fail) {
        allocationsLeft = fail;
        try {
            table.LoadFromBytes(ByteBuffer(file), ',', nullptr, LoadOptions{threads, 64});
            allocationsLeft = -1;
            break;
        } catch (const LoadError&) {
            allocationsLeft = -1;
            ++failures;
            QCOMPARE(State(table), kept);
        }
    }
    QVERIFY(failures > 0); // the view's rows, at least, are allocated
    QCOMPARE(table.Filter(), "CIR");
    QCOMPARE(table.TotalRowCount(), size_t(200 + 200 / 7 + 1));
    QCOMPARE(table.RecNo(), size_t(0));
}

QTEST_APPLESS_MAIN(TestLoadFailure)
#include "tst_loadfailure.moc"
