// Pairing and comparing two reports against outcomes worked out by hand: features reordered,
// repeated names, rows on one side only, the first nine lines, numbers written differently, the
// tolerance's edges, the compared columns and the shown rows.
#include "Condition.h"
#include "ReportComparison.h"

#include <QtTest>

#include <string>

using namespace kiv;

namespace {

// Nine header lines, then the features.
const QString Header = QStringLiteral("VER,Report,3.0\nDATE,2026-12-15\n\n\n\n\n\n\nEND,Header\n");

MeasurementTable Load(const QString& text, const QString& filter = {}, const QString& condition = {}) {
    MeasurementTable table;
    table.SetFilter(filter.toStdString());
    table.LoadFromBytes(ByteBuffer(text.toStdString()));
    if (!condition.isEmpty()) table.ShowOnly(Condition(condition.toStdString()).MatchingRows(table));
    return table;
}

uint32_t Fields(const QString& names) {
    if (names.isEmpty()) return ComparisonRules::AllTextFields;
    uint32_t fields = 0;
    for (const QString& name : names.split(','))
        for (int f = MeasurementTable::TypeField; f <= MeasurementTable::LastTextField; ++f)
            if (MeasurementTable::FieldDefs[size_t(f)].name == name.toStdString()) fields |= uint32_t(1) << f;
    return fields;
}

// The outcome as the command line lists it, by ROWNO: "- A", then "+ B" and "~ A B COLUMN" in B's order.
QStringList Outcome(const ReportComparison& comparison) {
    QStringList lines;
    for (const uint32_t row : comparison.OnlyInA())
        lines << QStringLiteral("- %1").arg(row + 1);
    for (const auto& difference : comparison.Differences()) {
        if (difference.rowA == ReportComparison::NoRow) {
            lines << QStringLiteral("+ %1").arg(difference.rowB + 1);
            continue;
        }
        for (int f = MeasurementTable::TypeField; f <= MeasurementTable::LastTextField; ++f)
            if (difference.changedFields >> f & 1)
                lines << QStringLiteral("~ %1 %2 %3")
                             .arg(difference.rowA + 1)
                             .arg(difference.rowB + 1)
                             .arg(QString::fromLatin1(MeasurementTable::FieldDefs[size_t(f)].name.data(),
                                                      qsizetype(MeasurementTable::FieldDefs[size_t(f)].name.size())));
    }
    return lines;
}

} // namespace

class TestReportComparison : public QObject {
    Q_OBJECT
  private slots:
    void pairsAndDifferences_data();
    void pairsAndDifferences();
    void sameCell_data();
    void sameCell();
    void countsAgreeWithTheDifferences();
    void cancelledComparisonThrows();
};

void TestReportComparison::pairsAndDifferences_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QString>("columns"); // empty: TYPE .. k2
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("conditionA");
    QTest::addColumn<QString>("conditionB");
    QTest::addColumn<QStringList>("expected");

    const QString h = Header;
    QTest::newRow("identical") << h + "PT,P1,1,2,3\nCIR,C1,4,5,6,,,,,,2.5\n" << h + "PT,P1,1,2,3\nCIR,C1,4,5,6,,,,,,2.5\n"
                               << 0.0 << "" << "" << "" << "" << QStringList{};
    QTest::newRow("reordered features are the same")
        << h + "PT,P1,1\nPT,P2,2\nCIR,C1,3\n" << h + "CIR,C1,3\nPT,P2,2\nPT,P1,1\n" << 0.0 << "" << "" << "" << ""
        << QStringList{};
    QTest::newRow("reordered and changed")
        << h + "PT,P1,1\nPT,P2,2\n" << h + "PT,P2,2.5\nPT,P1,1,7\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"~ 11 10 X", "~ 10 11 Y"};
    QTest::newRow("changed columns in column order")
        << h + "PT,P1,1,2,3" + QString(20, ',') + "9\n" << h + "PT,P1,1,4,3" + QString(20, ',') + "8,1\n" << 0.0 << ""
        << "" << "" << "" << QStringList{"~ 10 10 Y", "~ 10 10 i2", "~ 10 10 j2"};
    QTest::newRow("repeated names pair by occurrence")
        << h + "PT,P1,1\nPT,P1,2\nPT,P1,3\n" << h + "PT,P1,1\nPT,P1,2\nPT,P1,4\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"~ 12 12 X"};
    QTest::newRow("a repeated name one time less in B")
        << h + "PT,P1,1\nPT,P1,2\nPT,P1,3\n" << h + "PT,P1,1\nPT,P1,2\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"- 12"};
    QTest::newRow("a repeated name one time more in B, between others")
        << h + "PT,P1,1\nPT,P2,2\n" << h + "PT,P1,1\nPT,P2,2\nPT,P1,1\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"+ 12"};
    QTest::newRow("repeated name, first occurrence removed: the rest shift")
        << h + "PT,P1,1\nPT,P1,2\n" << h + "PT,P1,2\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"- 11", "~ 10 10 X"};
    QTest::newRow("same name of another TYPE is another feature")
        << h + "PT,P1,1\n" << h + "CIR,P1,1\n" << 0.0 << "" << "" << "" << "" << QStringList{"- 10", "+ 10"};
    QTest::newRow("names are exact: case and blanks inside count")
        << h + "PT,P1,1\nPT,P 2,1\n" << h + "PT,p1,1\nPT,P 2,1\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"- 10", "+ 10"};
    QTest::newRow("rows only on either side, in line order")
        << h + "PT,P1,1\nPT,P2,2\nPT,P3,3\nPT,P5,5\n" << h + "PT,P0,0\nPT,P1,1\nPT,P3,3\nPT,P4,4\nPT,P5,5\n" << 0.0
        << "" << "" << "" << "" << QStringList{"- 11", "+ 10", "+ 13"};
    QTest::newRow("only one side has features")
        << h + "PT,P1,1\nPT,P2,2\n" << h << 0.0 << "" << "" << "" << "" << QStringList{"- 10", "- 11"};
    QTest::newRow("header lines pair by line number")
        << h + "PT,P1,1\n" << QString(h).replace("2026-12-15", "2026-12-16") + "PT,P1,1\n" << 0.0 << "" << ""
        << "" << "" << QStringList{"~ 2 2 FEATNAME"};
    QTest::newRow("header lines of other TYPEs still pair")
        << h << QString(h).replace("VER,Report", "SET,Report") << 0.0 << "" << "" << "" << ""
        << QStringList{"~ 1 1 TYPE"};
    QTest::newRow("a short header: lines past the end are only in the longer report")
        << QStringLiteral("VER,Report\nDATE,1\n") << QStringLiteral("VER,Report\nDATE,1\nSET,x\n") << 0.0 << ""
        << "" << "" << "" << QStringList{"+ 3"};
    QTest::newRow("a feature in the header is paired by line, not by name")
        << h + "PT,P1,1\n" << QStringLiteral("VER,Report,3.0\nPT,P1,1\n") << 0.0 << "" << "" << "" << ""
        << QStringList{"- 3", "- 4", "- 5", "- 6", "- 7", "- 8", "- 9", "- 10", "~ 2 2 TYPE", "~ 2 2 FEATNAME",
                       "~ 2 2 X"};
    QTest::newRow("numbers written differently are equal")
        << h + "PT,P1,52.0008,1.5,10,3,-0,5.20008E1,.5,0.0\n"
        << h + "PT,P1,52.00080,1.50,1e1,+3,0,52.0008,0.5,0\n" << 0.0 << "" << "" << "" << "" << QStringList{};
    QTest::newRow("number against text or empty differs")
        << h + "PT,P1,52,,0,1.5\n" << h + "PT,P1,52a,0,,1.5.\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"~ 10 10 X", "~ 10 10 Y", "~ 10 10 Z", "~ 10 10 i"};
    QTest::newRow("the paint rule's no-number value compares as text")
        << h + "PT,P1,-9999999999,-9999999999\n" << h + "PT,P1,-9999999999,-9999999999.0\n" << 0.0 << "" << ""
        << "" << "" << QStringList{"~ 10 10 Y"};
    QTest::newRow("texts are exact")
        << h + "PT,P1,abc,x y\n" << h + "PT,P1,ABC,x y\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"~ 10 10 X"};
    QTest::newRow("tolerance 0 sees the last digit")
        << h + "PT,P1,52.0008\n" << h + "PT,P1,52.0009\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"~ 10 10 X"};
    QTest::newRow("a difference of exactly the tolerance is within it")
        << h + "PT,P1,52.0008,-0.0005,0.1,1000000.001\n" << h + "PT,P1,52.0018,0.0005,0.099,1000000.000\n"
        << 0.001 << "" << "" << "" << "" << QStringList{};
    QTest::newRow("a step beyond the tolerance is not")
        << h + "PT,P1,52.0008,-0.0005,0.1,1000000.001\n" << h + "PT,P1,52.0019,0.0006,0.0989,999999.9999\n"
        << 0.001 << "" << "" << "" << "" << QStringList{"~ 10 10 X", "~ 10 10 Y", "~ 10 10 Z", "~ 10 10 i"};
    QTest::newRow("tolerance leaves texts exact")
        << h + "PT,P1,a1\n" << h + "PT,P1,a1.0\n" << 1.0 << "" << "" << "" << "" << QStringList{"~ 10 10 X"};
    QTest::newRow("only the chosen columns are compared")
        << h + "PT,P1,1,2,3\nPT,P2,1\n" << h + "PT,P1,9,2,4\nPT,P2,1\n" << 0.0 << "Y,Z" << "" << "" << ""
        << QStringList{"~ 10 10 Z"};
    QTest::newRow("columns not compared still pair rows by TYPE and FEATNAME")
        << h + "PT,P1,1\n" << h + "PT,P2,1\n" << 0.0 << "X" << "" << "" << "" << QStringList{"- 10", "+ 10"};
    QTest::newRow("the type filter leaves other rows out on both sides")
        << h + "PT,P1,1\nCIR,C1,1\nPT,P2,2\n" << h + "PT,P1,1\nCIR,C1,2\nCIR,C2,2\n" << 0.0 << "" << "PT" << ""
        << "" << QStringList{"- 12"};
    QTest::newRow("a condition on both: occurrences count over all rows")
        << h + "PT,P1,1\nPT,P1,5\n" << h + "PT,P1,1\nPT,P1,6\n" << 0.0 << "" << ""
        << "TYPE = \"PT\" and X > 2" << "TYPE = \"PT\" and X > 2"
        << QStringList{"~ 11 11 X"};
    QTest::newRow("a condition on A only: B's other rows have no shown partner")
        << h + "PT,P1,1\nPT,P1,5\n" << h + "PT,P1,1\nPT,P1,6\n" << 0.0 << "" << ""
        << "TYPE = \"PT\" and X > 2" << "TYPE = \"PT\"" << QStringList{"+ 10", "~ 11 11 X"};
    QTest::newRow("text block lines pair by their TYPE and FEATNAME")
        << h + "TXT,Note,,,,,,,,2\n,first\n,second\n" << h + "TXT,Note,,,,,,,,2\n,first\n,Second\n" << 0.0 << ""
        << "" << "" << "" << QStringList{"- 12", "+ 12"};
    QTest::newRow("the same line in a block and out of one")
        << h + "TXT,Note,,,,,,,,1\n,x\n" << h + "TXT,Note,,,,,,,,0\n,x\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"- 11", "~ 10 10 VAR1", "+ 11"};
}

void TestReportComparison::pairsAndDifferences() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, tolerance);
    QFETCH(QString, columns);
    QFETCH(QString, filter);
    QFETCH(QString, conditionA);
    QFETCH(QString, conditionB);
    QFETCH(QStringList, expected);
    const MeasurementTable tableA = Load(a, filter, conditionA), tableB = Load(b, filter, conditionB);
    const ReportComparison comparison(tableA, tableB, {Fields(columns), tolerance});
    QCOMPARE(Outcome(comparison), expected);
    QCOMPARE(comparison.Same(), expected.isEmpty());
    // Every key of one hash: the pairing by hashes pairs other keys, sees it and pairs exactly.
    comparison_detail::keyHashBits = 0;
    const ReportComparison colliding(tableA, tableB, {Fields(columns), tolerance});
    comparison_detail::keyHashBits = ~uint64_t(0);
    QCOMPARE(Outcome(colliding), expected);
}

void TestReportComparison::sameCell_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<bool>("same");
    QTest::newRow("equal texts") << "abc" << "abc" << 0.0 << true;
    QTest::newRow("both empty") << "" << "" << 0.0 << true;
    QTest::newRow("exponent and sign") << "-1.25e-3" << "-0.00125" << 0.0 << true;
    QTest::newRow("lone point is zero") << "." << "0" << 0.0 << true;
    QTest::newRow("tiny difference, tolerance 0") << "1" << "1.000000000001" << 0.0 << false;
    QTest::newRow("edge upward") << "0.3" << "0.4" << 0.1 << true;
    QTest::newRow("edge downward") << "-0.4" << "-0.3" << 0.1 << true;
    QTest::newRow("past the edge") << "0.3" << "0.4000001" << 0.1 << false;
    QTest::newRow("large values at the edge") << "123456789.5" << "123456789.25" << 0.25 << true;
    QTest::newRow("large values past the edge") << "123456789.5" << "123456789.2" << 0.25 << false;
    QTest::newRow("tolerance does not make texts numbers") << "1x" << "1" << 10.0 << false;
}

void TestReportComparison::sameCell() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, tolerance);
    QFETCH(bool, same);
    QCOMPARE(SameCell(a.toStdString(), b.toStdString(), tolerance), same);
    QCOMPARE(SameCell(b.toStdString(), a.toStdString(), tolerance), same);
}

void TestReportComparison::countsAgreeWithTheDifferences() {
    const MeasurementTable a = Load(Header + "PT,P1,1,2\nPT,P2,1\nPT,P3,1\nPT,P4,1\n");
    const MeasurementTable b = Load(Header + "PT,P1,1,3,4\nPT,P3,2\nPT,P4,1\nPT,P9,1\n");
    const ReportComparison comparison(a, b);
    QCOMPARE(comparison.MatchedRows(), size_t(9 + 3));
    QCOMPARE(comparison.ChangedRows(), size_t(2));
    QCOMPARE(comparison.ChangedCells(), size_t(3));
    QCOMPARE(comparison.OnlyInBRows(), size_t(1));
    QCOMPARE(comparison.OnlyInA().size(), size_t(1));
}

void TestReportComparison::cancelledComparisonThrows() {
    const MeasurementTable a = Load(Header + "PT,P1,1\n");
    LoadProgress progress;
    progress.RequestCancel();
    QVERIFY_THROWS_EXCEPTION(LoadCancelled, ReportComparison(a, a, {}, &progress));
}

QTEST_GUILESS_MAIN(TestReportComparison)
#include "tst_reportcomparison.moc"
