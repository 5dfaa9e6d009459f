// A second report beside the open one: its comparison is made in the background, made again when
// the rows of either change (a filter, a reload, the other file changing on disk), and ends with
// the second report, with the window's thread never waiting for more than a stop.
#include "ComparedReport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray Header = "VER,Report\nDATE,1\n\n\n\n\n\n\nEND\n";

QString Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A report of `rows` points, every tenth one's X changed when `changed`.
QByteArray Points(int rows, bool changed) {
    QByteArray text = Header;
    for (int n = 0; n < rows; ++n)
        text += "PT,P" + QByteArray::number(n) + "," + QByteArray::number(changed && n % 10 == 0 ? n + 1 : n) + ",2.5\n";
    return text;
}

} // namespace

class TestComparedReport : public QObject {
    Q_OBJECT
  private slots:
    void comparesInTheBackground();
    void comparesAgainWhenEitherChanges();
    void closingEndsTheComparison();
    void aChangeDuringTheComparisonStopsIt();
};

void TestComparedReport::comparesInTheBackground() {
    QTemporaryDir dir;
    ReportSession open;
    open.SetBackground(false);
    open.Open(Write(dir.filePath("a.csv"), Header + "PT,P1,1\nPT,P2,2\nCIR,C1,5\n"));
    ComparedReport compared(open);
    QSignalSpy changes(&compared, &ComparedReport::comparisonChanged);
    compared.Other().Open(Write(dir.filePath("b.csv"), Header + "PT,P2,2.000\nPT,P1,1.5\nPT,P3,3\n"));
    QTRY_VERIFY_WITH_TIMEOUT(compared.Comparison(), 10000);
    QCOMPARE(changes.count(), 1);
    const kiv::ReportComparison& comparison = *compared.Comparison();
    QCOMPARE(comparison.ChangedCells(), size_t(1));
    QCOMPARE(comparison.OnlyInA(), std::vector<uint32_t>{11}); // CIR C1 on line 12
    QCOMPARE(comparison.OnlyInBRows(), size_t(1));
    QVERIFY(!compared.Comparing());
}

void TestComparedReport::comparesAgainWhenEitherChanges() {
    QTemporaryDir dir;
    ReportSession open;
    open.SetBackground(false);
    open.Open(Write(dir.filePath("a.csv"), Points(100, false) + "CIR,C1,1\n"));
    ComparedReport compared(open);
    compared.Other().SetBackground(false);
    const QString other = Write(dir.filePath("b.csv"), Points(100, true) + "CIR,C1,2\n");
    compared.Other().Open(other);
    QTRY_VERIFY_WITH_TIMEOUT(compared.Comparison(), 10000);
    QCOMPARE(compared.Comparison()->ChangedCells(), size_t(10 + 1));

    // The filter of the open report, which both are compared by.
    open.SetFilter("CIR");
    QVERIFY(!compared.Comparison());
    QTRY_VERIFY_WITH_TIMEOUT(compared.Comparison(), 10000);
    QCOMPARE(compared.Comparison()->ChangedCells(), size_t(1));
    QCOMPARE(compared.Comparison()->OnlyInBRows(), size_t(9 + 100)); // the other shows all its rows
    compared.Other().SetFilter("CIR");
    QTRY_VERIFY_WITH_TIMEOUT(compared.Comparison(), 10000);
    QCOMPARE(compared.Comparison()->ChangedCells(), size_t(1));
    QCOMPARE(compared.Comparison()->OnlyInBRows(), size_t(0));
    QCOMPARE(compared.Comparison()->MatchedRows(), size_t(1));

    // The tolerance.
    compared.SetRules({kiv::ComparisonRules::AllTextFields, 1.0});
    QTRY_VERIFY_WITH_TIMEOUT(compared.Comparison(), 10000);
    QCOMPARE(compared.Comparison()->ChangedCells(), size_t(0));

    // The other file, rewritten on disk: followed as the open one is.
    Write(other, Points(100, true) + "CIR,C1,9\n");
    QTRY_VERIFY_WITH_TIMEOUT(compared.Comparison() && compared.Comparison()->ChangedCells() == 1, 10000);
}

void TestComparedReport::closingEndsTheComparison() {
    QTemporaryDir dir;
    ReportSession open;
    open.SetBackground(false);
    open.Open(Write(dir.filePath("a.csv"), Points(10, false)));
    ComparedReport compared(open);
    compared.Other().SetBackground(false);
    compared.Other().Open(Write(dir.filePath("b.csv"), Points(10, true)));
    QTRY_VERIFY_WITH_TIMEOUT(compared.Comparison(), 10000);
    QSignalSpy changes(&compared, &ComparedReport::comparisonChanged);
    compared.Close();
    QVERIFY(!compared.Comparison());
    QCOMPARE(changes.count(), 1);
    QVERIFY(compared.Other().Path().isEmpty());
    QTest::qWait(0);
    QVERIFY(!compared.Comparing());
    QCOMPARE(open.Table().TotalRowCount(), size_t(19)); // the open report as it was
}

void TestComparedReport::aChangeDuringTheComparisonStopsIt() {
    QTemporaryDir dir;
    ReportSession open;
    open.SetBackground(false);
    open.Open(Write(dir.filePath("a.csv"), Points(300000, false)));
    {
        ComparedReport compared(open);
        compared.Other().SetBackground(false);
        compared.Other().Open(Write(dir.filePath("b.csv"), Points(300000, true)));
        QVERIFY(compared.Comparing());
        // Stops the comparison before the rows change, and starts the next one after.
        open.SetFilter("PT");
        QVERIFY(compared.Comparing());
        QTRY_VERIFY_WITH_TIMEOUT(compared.Comparison(), 30000);
        QCOMPARE(compared.Comparison()->ChangedCells(), size_t(30000));
        open.SetFilter("");
        QVERIFY(compared.Comparing());
    } // and gone while one runs
    QVERIFY(open.Readers().Empty());
}

QTEST_MAIN(TestComparedReport)
#include "tst_comparedreport.moc"
