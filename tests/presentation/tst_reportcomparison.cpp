// Pairing and comparing two reports against outcomes worked out by hand: features reordered,
// repeated names, rows on one side only, the first nine lines, numbers written differently, the
// tolerance's edges, the compared columns and the shown rows.
#include "Condition.h"
#include "ReportComparison.h"

#include <QtTest>

#include <map>
#include <random>
#include <string>
#include <tuple>

using namespace kiv;

namespace {

// Nine header lines, then the features.
const QString Header = QStringLiteral("VER,Report,3.0\nDATE,2026-12-15\n\n\n\n\n\n\nEND,Header\n");

// The filter is set before loading so it applies as rows are read; a non-empty condition then
// narrows the table to its matching rows through ShowOnly.
MeasurementTable Load(const QString& text, const QString& filter = {}, const QString& condition = {}) {
    MeasurementTable table;
    table.SetFilter(filter.toStdString());
    table.LoadFromBytes(ByteBuffer(text.toStdString()));
    if (!condition.isEmpty()) table.ShowOnly(Condition(condition.toStdString()).MatchingRows(table));
    return table;
}

// Builds the compared-column bits from a comma list, bit f for the field named f from TYPE to the
// last text field; an empty list means AllTextFields, and an unknown name adds no bit.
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
    // ROWNO is the zero-based row plus 1, so the first header line is 1 and the first feature,
    // after nine header lines, is 10.
    QStringList lines;
    for (const uint32_t row : comparison.OnlyInA())
        lines << QStringLiteral("- %1").arg(row + 1);
    for (const auto& difference : comparison.Differences()) {
        // A rowA of NoRow marks a row only in B; every other difference gives one line per changed
        // field, in column order.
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
    void randomPairsAgreeWithAReference_data();
    void randomPairsAgreeWithAReference();
    void signedDifference_data();
    void signedDifference();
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
    // Twenty commas carry the last value far right, into i2 by the expected lines, and B's extra
    // value lands in j2; changed fields are listed in column order.
    QTest::newRow("changed columns in column order")
        << h + "PT,P1,1,2,3" + QString(20, ',') + "9\n" << h + "PT,P1,1,4,3" + QString(20, ',') + "8,1\n" << 0.0 << ""
        << "" << "" << "" << QStringList{"~ 10 10 Y", "~ 10 10 i2", "~ 10 10 j2"};
    QTest::newRow("repeated names pair by occurrence")
        << h + "PT,P1,1\nPT,P1,2\nPT,P1,3\n" << h + "PT,P1,1\nPT,P1,2\nPT,P1,4\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"~ 12 12 X"};
    QTest::newRow("a repeated name one time less in B")
        << h + "PT,P1,1\nPT,P1,2\nPT,P1,3\n" << h + "PT,P1,1\nPT,P1,2\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"- 12"};
    // B's second P1 has no second P1 in A and is only in B, although it repeats the first one's
    // values.
    QTest::newRow("a repeated name one time more in B, between others")
        << h + "PT,P1,1\nPT,P2,2\n" << h + "PT,P1,1\nPT,P2,2\nPT,P1,1\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"+ 12"};
    // Pairing is by occurrence, not by value: B's only P1, value 2, pairs with A's first, value 1,
    // and A's second is left over.
    QTest::newRow("repeated name, first occurrence removed: the rest shift")
        << h + "PT,P1,1\nPT,P1,2\n" << h + "PT,P1,2\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"- 11", "~ 10 10 X"};
    QTest::newRow("a repeated name a row later: the first waiting pairs first")
        << h + "PT,P1,1\nPT,P1,2\n" << h + "PT,X,0\nPT,P1,1\nPT,P1,2\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"+ 10"};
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
    // Numbers compare by value: trailing zeros, a plus sign, exponents, -0 against 0 and .5
    // against 0.5 all count as equal.
    QTest::newRow("numbers written differently are equal")
        << h + "PT,P1,52.0008,1.5,10,3,-0,5.20008E1,.5,0.0\n"
        << h + "PT,P1,52.00080,1.50,1e1,+3,0,52.0008,0.5,0\n" << 0.0 << "" << "" << "" << "" << QStringList{};
    // A cell compares by value only when both sides read as numbers; empty against 0 and "1.5."
    // against 1.5 are differences.
    QTest::newRow("number against text or empty differs")
        << h + "PT,P1,52,,0,1.5\n" << h + "PT,P1,52a,0,,1.5.\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"~ 10 10 X", "~ 10 10 Y", "~ 10 10 Z", "~ 10 10 i"};
    // Equal as doubles, the two spellings still differ: this value is held to text comparison.
    QTest::newRow("the paint rule's no-number value compares as text")
        << h + "PT,P1,-9999999999,-9999999999\n" << h + "PT,P1,-9999999999,-9999999999.0\n" << 0.0 << "" << ""
        << "" << "" << QStringList{"~ 10 10 Y"};
    QTest::newRow("texts are exact")
        << h + "PT,P1,abc,x y\n" << h + "PT,P1,ABC,x y\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"~ 10 10 X"};
    QTest::newRow("tolerance 0 sees the last digit")
        << h + "PT,P1,52.0008\n" << h + "PT,P1,52.0009\n" << 0.0 << "" << "" << "" << ""
        << QStringList{"~ 10 10 X"};
    // Each pair differs by exactly 0.001 in decimal, and each counts as within the tolerance.
    QTest::newRow("a difference of exactly the tolerance is within it")
        << h + "PT,P1,52.0008,-0.0005,0.1,1000000.001\n" << h + "PT,P1,52.0018,0.0005,0.099,1000000.000\n"
        << 0.001 << "" << "" << "" << "" << QStringList{};
    // Each pair differs by 0.0011, one step of 0.0001 past the tolerance: 52.0019 - 52.0008,
    // 0.0006 + 0.0005, 0.1 - 0.0989 and 1000000.001 - 999999.9999.
    QTest::newRow("a step beyond the tolerance is not")
        << h + "PT,P1,52.0008,-0.0005,0.1,1000000.001\n" << h + "PT,P1,52.0019,0.0006,0.0989,999999.9999\n"
        << 0.001 << "" << "" << "" << "" << QStringList{"~ 10 10 X", "~ 10 10 Y", "~ 10 10 Z", "~ 10 10 i"};
    QTest::newRow("tolerance leaves texts exact")
        << h + "PT,P1,a1\n" << h + "PT,P1,a1.0\n" << 1.0 << "" << "" << "" << "" << QStringList{"~ 10 10 X"};
    // Only Y and Z are compared: X going from 1 to 9 is not listed, Z going from 3 to 4 is.
    QTest::newRow("only the chosen columns are compared")
        << h + "PT,P1,1,2,3\nPT,P2,1\n" << h + "PT,P1,9,2,4\nPT,P2,1\n" << 0.0 << "Y,Z" << "" << "" << ""
        << QStringList{"~ 10 10 Z"};
    // Comparing only X, the rows are still keyed by TYPE and FEATNAME, so P1 and P2 do not pair.
    QTest::newRow("columns not compared still pair rows by TYPE and FEATNAME")
        << h + "PT,P1,1\n" << h + "PT,P2,1\n" << 0.0 << "X" << "" << "" << "" << QStringList{"- 10", "+ 10"};
    QTest::newRow("the type filter leaves other rows out on both sides")
        << h + "PT,P1,1\nCIR,C1,1\nPT,P2,2\n" << h + "PT,P1,1\nCIR,C1,2\nCIR,C2,2\n" << 0.0 << "" << "PT" << ""
        << "" << QStringList{"- 12"};
    // Each shown P1 is the second P1 of its report, counted over the hidden rows too, so the two
    // pair and differ in X.
    QTest::newRow("a condition on both: occurrences count over all rows")
        << h + "PT,P1,1\nPT,P1,5\n" << h + "PT,P1,1\nPT,P1,6\n" << 0.0 << "" << ""
        << "TYPE = \"PT\" and X > 2" << "TYPE = \"PT\" and X > 2"
        << QStringList{"~ 11 11 X"};
    // B's first P1 pairs by key with A's first P1, which A's condition hides, so it is listed as
    // only in B.
    QTest::newRow("a condition on A only: B's other rows have no shown partner")
        << h + "PT,P1,1\nPT,P1,5\n" << h + "PT,P1,1\nPT,P1,6\n" << 0.0 << "" << ""
        << "TYPE = \"PT\" and X > 2" << "TYPE = \"PT\"" << QStringList{"+ 10", "~ 11 11 X"};
    QTest::newRow("text block lines pair by their TYPE and FEATNAME")
        << h + "TXT,Note,,,,,,,,2\n,first\n,second\n" << h + "TXT,Note,,,,,,,,2\n,first\n,Second\n" << 0.0 << ""
        << "" << "" << "" << QStringList{"- 12", "+ 12"};
    // Both ",x" lines have the same TYPE and FEATNAME, yet the one inside A's block and the one
    // outside B's do not pair; only the TXT lines pair, differing in VAR1.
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
    // Both sides share the filter; each gets its own condition.
    const MeasurementTable tableA = Load(a, filter, conditionA), tableB = Load(b, filter, conditionB);
    const ReportComparison comparison(tableA, tableB, {Fields(columns), tolerance});
    QCOMPARE(Outcome(comparison), expected);
    // Same() must be true exactly when the outcome is empty.
    QCOMPARE(comparison.Same(), expected.isEmpty());
    // Every key of one hash: the pairing by hashes pairs other keys, sees it and pairs exactly.
    comparison_detail::keyHashBits = 0;
    const ReportComparison colliding(tableA, tableB, {Fields(columns), tolerance});
    // All bits are restored before the comparison below, so a failure there does not leave every
    // later test pairing colliding keys.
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
    // As doubles 0.4 - 0.3 comes out a little above 0.1, so keeping this edge needs a comparison
    // with some slack; the downward row checks the same edge with negative values.
    QTest::newRow("edge upward") << "0.3" << "0.4" << 0.1 << true;
    QTest::newRow("edge downward") << "-0.4" << "-0.3" << 0.1 << true;
    QTest::newRow("past the edge") << "0.3" << "0.4000001" << 0.1 << false;
    // 123456789.5 - 123456789.25 is exactly 0.25, and 123456789.2 falls past it.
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
    // Both orders are checked: the answer must not depend on which side is A.
    QCOMPARE(SameCell(b.toStdString(), a.toStdString(), tolerance), same);
}

namespace {

// Reports of few names, so that names repeat often, with text blocks and empty lines; the second
// one shuffled a little, rows left out and added, values changed or written otherwise.
std::pair<std::string, std::string> RandomPair(uint64_t seed, int lines) {
    std::mt19937_64 rng(seed);
    // pick(n) gives 0 to n - 1.
    const auto pick = [&](int n) { return int(rng() % uint64_t(n)); };
    const auto line = [&] {
        // Five line kinds: PT, CIR, TXT with a block count of 0 to 2, a line with an empty TYPE,
        // and lower-case "pt", which names exact matching treats as another TYPE.
        static const char* const types[] = {"PT", "CIR", "TXT", "", "pt"};
        std::string text = types[pick(5)];
        if (text == "TXT") {
            text.append(",N").append(std::to_string(pick(3))).append(",,,,,,,,").append(std::to_string(pick(3)));
            return text;
        }
        // Twelve names P0 to P11 make repeated keys frequent; zero to five values follow, each 0
        // to 4 and half of them with ".5".
        text.append(",P").append(std::to_string(pick(12)));
        for (int v = pick(6); v > 0; --v)
            text.append(",").append(std::to_string(pick(5))).append(pick(2) ? ".5" : "");
        return text;
    };
    std::vector<std::string> a;
    for (int n = 0; n < lines; ++n)
        a.push_back(line());
    std::vector<std::string> b;
    for (size_t n = 0; n < a.size(); ++n) {
        // Each case has odds 1 in 20: 0 drops the line, 1 inserts a new line before the copy, 2
        // adds a value 9, and 3 rewrites a trailing 5 as 50, same value in another spelling; every
        // other draw, and a 3 on a line not ending in 5, copies the line.
        const int r = pick(20);
        if (r == 0) continue;
        if (r == 1) b.push_back(line());
        if (r == 2) {
            b.push_back(a[n]);
            b.back().append(",9");
            continue;
        }
        if (r == 3 && !a[n].empty() && a[n].back() == '5') {
            b.push_back(a[n]);
            b.back().append("0");
            continue;
        }
        b.push_back(a[n]);
    }
    // lines / 10 swaps of neighbouring lines at random places reorder B a little.
    for (int swaps = lines / 10; swaps > 0; --swaps) {
        const size_t at = size_t(pick(int(b.size()) - 1));
        std::swap(b[at], b[at + 1]);
    }
    std::string textA, textB;
    for (const std::string& l : a)
        textA.append(l).append("\n");
    for (const std::string& l : b)
        textB.append(l).append("\n");
    return {textA, textB};
}

// Every second shown row, or so.
void NarrowAtRandom(MeasurementTable& table, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<uint32_t> rows;
    for (size_t i = 0; i < table.RecordCount(); ++i)
        if (rng() % 2) rows.push_back(uint32_t(table.Record(i).RowNo() - 1));
    table.ShowOnly(std::move(rows));
}

// The rules read plainly: maps of keys with their occurrence over all rows from line 10, pairs of
// shown rows only.
QStringList Reference(const MeasurementTable& a, const MeasurementTable& b, double tolerance) {
    using Key = std::tuple<std::string, std::string, int>;
    const auto shown = [](const MeasurementTable& table) {
        // One flag per line of the whole report, set for each record the table shows.
        std::vector<bool> rows(table.TotalRowCount());
        for (size_t i = 0; i < table.RecordCount(); ++i)
            rows[size_t(table.Record(i).RowNo() - 1)] = true;
        return rows;
    };
    const auto keys = [](const MeasurementTable& table, const std::vector<bool>& isShown) {
        std::map<Key, size_t> byKey;
        std::map<std::pair<std::string, std::string>, int> seen;
        for (size_t row = 9; row < table.TotalRowCount(); ++row) {
            // Under the type filter alone the count runs over the shown rows, which is the same.
            if (!table.Narrowed() && !isShown[row]) continue;
            const std::pair<std::string, std::string> name(table.Row(row).Text(1), table.Row(row).Text(2));
            byKey[{name.first, name.second, seen[name]++}] = row;
        }
        return byKey;
    };
    const std::vector<bool> shownA = shown(a), shownB = shown(b);
    const auto keysA = keys(a, shownA), keysB = keys(b, shownB);
    std::map<size_t, size_t> partnerOfB;
    // The first nine lines pair by index when both sides show them.
    for (size_t row = 0; row < 9; ++row)
        if (row < shownA.size() && row < shownB.size() && shownA[row] && shownB[row]) partnerOfB[row] = row;
    // A pair needs the same key on both sides with both rows shown; a key whose A row is hidden
    // leaves B's row unpaired.
    for (const auto& [key, row] : keysB)
        if (const auto found = keysA.find(key); found != keysA.end() && shownA[found->second] && shownB[row])
            partnerOfB[row] = found->second;
    std::vector<bool> pairedA(shownA.size());
    for (const auto& [rowB, rowA] : partnerOfB)
        pairedA[rowA] = true;
    QStringList lines;
    for (size_t row = 0; row < shownA.size(); ++row)
        if (shownA[row] && !pairedA[row]) lines << QStringLiteral("- %1").arg(row + 1);
    for (size_t row = 0; row < shownB.size(); ++row) {
        if (!shownB[row]) continue;
        const auto partner = partnerOfB.find(row);
        if (partner == partnerOfB.end()) {
            lines << QStringLiteral("+ %1").arg(row + 1);
            continue;
        }
        // Fields 1 to 27 are compared; equal text is the same outright, otherwise both must read
        // as numbers within the tolerance.
        for (int f = 1; f <= 27; ++f) {
            const std::string_view x = a.Row(partner->second).Text(f), y = b.Row(row).Text(f);
            if (x == y) continue;
            bool isX = false, isY = false;
            const double vx = QByteArray(x.data(), qsizetype(x.size())).toDouble(&isX);
            const double vy = QByteArray(y.data(), qsizetype(y.size())).toDouble(&isY);
            // The 1e-9 slack lets decimal edges pass that doubles miss by rounding, such as 0.4 -
            // 0.3 against 0.1.
            if (!(isX && isY && std::abs(vx - vy) <= tolerance + 1e-9))
                lines << QStringLiteral("~ %1 %2 %3").arg(partner->second + 1).arg(row + 1).arg(
                             QString::fromLatin1(MeasurementTable::FieldDefs[size_t(f)].name.data(),
                                                 qsizetype(MeasurementTable::FieldDefs[size_t(f)].name.size())));
        }
    }
    return lines;
}

} // namespace

void TestReportComparison::randomPairsAgreeWithAReference_data() {
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("narrowA");
    QTest::addColumn<bool>("narrowB");
    QTest::addColumn<double>("tolerance");
    for (int seed = 1; seed <= 4; ++seed) {
        QTest::addRow("all rows %d", seed) << seed << 3000 << "" << false << false << 0.0;
        QTest::addRow("tolerance %d", seed) << seed << 3000 << "" << false << false << 0.5;
        // Each seed runs five settings: all rows, a tolerance, a type filter, conditions on both
        // sides, and a condition on A with a filter.
        QTest::addRow("filter %d", seed) << seed << 3000 << "P*" << false << false << 0.0;
        QTest::addRow("conditions on both %d", seed) << seed << 3000 << "" << true << true << 0.0;
        QTest::addRow("condition on A, filter %d", seed) << seed << 3000 << "PT" << true << false << 0.0;
    }
    // More rows than the hashes are made for at a time.
    QTest::newRow("past one stretch, condition on A") << 6 << 270000 << "" << true << false << 0.0;
}

void TestReportComparison::randomPairsAgreeWithAReference() {
    QFETCH(int, seed);
    QFETCH(int, lines);
    QFETCH(QString, filter);
    QFETCH(bool, narrowA);
    QFETCH(bool, narrowB);
    QFETCH(double, tolerance);
    const auto [textA, textB] = RandomPair(uint64_t(seed), lines);
    MeasurementTable a = Load(QString::fromStdString(textA), filter), b = Load(QString::fromStdString(textB), filter);
    if (narrowA) NarrowAtRandom(a, uint64_t(seed) * 7);
    if (narrowB) NarrowAtRandom(b, uint64_t(seed) * 11);
    const QStringList expected = Reference(a, b, tolerance);
    // More than ten expected lines shows the generator made real differences, so agreement is not
    // trivial.
    QVERIFY(expected.size() > 10);
    // One and three threads must give the same outcome, line for line and in the same order.
    for (const unsigned threads : {1u, 3u})
        QCOMPARE(Outcome(ReportComparison(a, b, {ComparisonRules::AllTextFields, tolerance}, nullptr, threads)), expected);
    // The run with few hashes is done only for reports up to 10000 lines.
    if (lines > 10000) return;
    comparison_detail::keyHashBits = 0xF; // a few hashes for all keys: exact pairing, with its table grown
    const QStringList colliding = Outcome(ReportComparison(a, b, {ComparisonRules::AllTextFields, tolerance}));
    comparison_detail::keyHashBits = ~uint64_t(0);
    QCOMPARE(colliding, expected);
}

void TestReportComparison::signedDifference_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("difference");
    QTest::newRow("up") << "52.0008" << "52.0021" << "+0.0013";
    QTest::newRow("down") << "52.0021" << "52.0008" << "-0.0013";
    // The result keeps the decimals of the finer input, with the sign always written: 1.5 to 1.75
    // gives +0.25 and 1.50 to 1.5 gives +0.00.
    QTest::newRow("the finer one's decimals") << "1.5" << "1.75" << "+0.25";
    QTest::newRow("integers") << "7" << "-3" << "-10";
    QTest::newRow("none") << "1.50" << "1.5" << "+0.00";
    QTest::newRow("an exponent") << "1e-3" << "0.0015" << "+0.0005";
    // A text or empty side gives an empty string rather than a number.
    QTest::newRow("a text") << "1.5" << "x" << "";
    QTest::newRow("empty") << "" << "1" << "";
}

void TestReportComparison::signedDifference() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, difference);
    QCOMPARE(QString::fromStdString(SignedDifference(a.toStdString(), b.toStdString())), difference);
}

void TestReportComparison::countsAgreeWithTheDifferences() {
    const MeasurementTable a = Load(Header + "PT,P1,1,2\nPT,P2,1\nPT,P3,1\nPT,P4,1\n");
    const MeasurementTable b = Load(Header + "PT,P1,1,3,4\nPT,P3,2\nPT,P4,1\nPT,P9,1\n");
    const ReportComparison comparison(a, b);
    // Nine header lines pair, plus P1, P3 and P4: 12 matched rows. P1 changes in Y and gains Z, P3
    // changes in X: 2 rows and 3 cells. P9 is only in B, P2 only in A.
    QCOMPARE(comparison.MatchedRows(), size_t(9 + 3));
    QCOMPARE(comparison.ChangedRows(), size_t(2));
    QCOMPARE(comparison.ChangedCells(), size_t(3));
    QCOMPARE(comparison.OnlyInBRows(), size_t(1));
    QCOMPARE(comparison.OnlyInA().size(), size_t(1));
}

void TestReportComparison::cancelledComparisonThrows() {
    const MeasurementTable a = Load(Header + "PT,P1,1\n");
    LoadProgress progress;
    // Cancelling before the comparison starts means the constructor must throw LoadCancelled
    // rather than return a result.
    progress.RequestCancel();
    QVERIFY_THROWS_EXCEPTION(LoadCancelled, ReportComparison(a, a, {}, &progress));
}

QTEST_GUILESS_MAIN(TestReportComparison)
#include "tst_reportcomparison.moc"
