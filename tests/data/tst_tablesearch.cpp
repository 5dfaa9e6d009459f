// Finding shown values in the table, and the shown row for a line number.
#include "TableSearch.h"

#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

using kiv::MeasurementTable;
using kiv::SearchDirection;
using kiv::TableCell;
using kiv::TableSearch;

// Registered so QTest data columns can carry these types.
Q_DECLARE_METATYPE(SearchDirection)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// A UTF-8 report (with its mark): header lines, a text block whose first continuation line has an
// empty first value, non-ASCII letters, a line with a surplus 28th value and one with a value cut
// at 100 bytes.
std::string Report() {
    std::string s = "\xEF\xBB\xBF";
    s += "VER,3.0\n";            // line 1
    s += "PT,P1,10.5,20,30\n";   // 2
    s += "CIR,K7,1.25,,-3\n";    // 3
    s += "TXT,Note,,,,,,,,2\n";  // 4
    s += ",Straße Ärger\n";      // 5: TYPE reads as two blanks
    s += "Remark cir k7\n";      // 6
    s += "PLN,CIR K7 plane,5\n"; // 7
    s += "CIR-C,k7,99\n";        // 8
    s += "PT,ŠKODA,7\n";         // 9
    // "PT", "many" and 25 more ",v" make 27 values; the 28th, "surplus", is not kept.
    s += "PT,many";              // 10: 27 values kept, the 28th lost
    for (int v = 3; v <= 27; ++v)
        s += ",v";
    s += ",surplus\n";
    // The third value is cut to 99 'a' plus 'n', so "aaan" matches in column 3 but "needle" never
    // does.
    s += "PT,long," + std::string(99, 'a') + "needle\n"; // 11: cut after "a…an"
    return s;
}

// Loads the report and applies the filter; the empty default shows every line.
MeasurementTable Loaded(const char* filter = "") {
    MeasurementTable table;
    table.LoadFromBytes(kiv::ByteBuffer(Report()));
    table.SetFilter(filter);
    return table;
}

} // namespace

class TestTableSearch : public QObject {
    Q_OBJECT
  private slots:
    void find_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("fromRecord"); // -1: no current cell
        QTest::addColumn<int>("fromColumn");
        QTest::addColumn<SearchDirection>("direction");
        QTest::addColumn<int>("record"); // -1: not found
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("wrapped");
        const auto F = SearchDirection::Forward;
        const auto B = SearchDirection::Backward;
        // clang-format off
        QTest::newRow("first from no cell")       << "" << "K7" << false << -1 << 0 << F << 2 << 2 << false;
        // The search starts after the current cell and ignores case, so "Remark cir k7" in record
        // 5, column 1 comes next.
        QTest::newRow("next after current")       << "" << "K7" << false << 2 << 2 << F << 5 << 1 << false;
        // With match case, record 5's lowercase "k7" is skipped, and "CIR K7 plane" in record 6 is
        // found.
        QTest::newRow("match case skips k7")      << "" << "K7" << true << 2 << 2 << F << 6 << 2 << false;
        QTest::newRow("match case lower")         << "" << "k7" << true << -1 << 0 << F << 5 << 1 << false;
        // From record 1, column 2, the next "5" is in "10.5" in column 3 of the same record.
        QTest::newRow("later column same row")    << "" << "5" << false << 1 << 2 << F << 1 << 3 << false;
        QTest::newRow("previous")                 << "" << "K7" << false << 6 << 2 << B << 5 << 1 << false;
        // The current cell "30" holds a 0 but is skipped; going backward, "10.5" in column 3 is
        // next.
        QTest::newRow("previous in same row")     << "" << "0" << false << 1 << 4 << B << 1 << 3 << false;
        // Backward from no cell begins at the last record, whose TYPE is PT.
        QTest::newRow("last from no cell")        << "" << "PT" << false << -1 << 0 << B << 10 << 1 << false;
        // P1 lies only before record 5, so it is reached by wrapping and wrapped is set.
        QTest::newRow("forward wraps")            << "" << "P1" << false << 5 << 0 << F << 1 << 2 << true;
        QTest::newRow("backward wraps")           << "" << "many" << false << 2 << 0 << B << 9 << 2 << true;
        // When the only match is the current cell, it is found again after a full circle, with
        // wrapped set.
        QTest::newRow("only the current cell")    << "" << "ver" << false << 0 << 1 << B << 0 << 1 << true;
        QTest::newRow("not found")                << "" << "zzz" << false << 3 << 1 << F << -1 << 0 << false;
        // Record 7 holds "99" in column 3, but that is the current cell. Record 8's line number 9
        // in column 0 is the next match.
        QTest::newRow("ROWNO is a shown value")   << "" << "9" << false << 7 << 3 << F << 8 << 0 << false;
        // From the last column of record 5, the next cell searched is record 6's line number, 7.
        QTest::newRow("ROWNO before the texts")   << "" << "7" << false << 5 << 27 << F << 6 << 0 << false;
        // Case folding covers Latin-1 letters such as Ä.
        QTest::newRow("Latin-1 letters fold")     << "" << "straße ärger" << false << -1 << 0 << F << 4 << 2 << false;
        // Folding works letter by letter, so ß never matches "SS".
        QTest::newRow("ß has no upper case")      << "" << "STRASSE" << false << -1 << 0 << F << -1 << 0 << false;
        // Letters beyond Latin-1, such as Š, fold as well.
        QTest::newRow("Š folds to š")             << "" << "škoda" << false << -1 << 0 << F << 8 << 2 << false;
        QTest::newRow("Š with match case")        << "" << "škoda" << true << -1 << 0 << F << -1 << 0 << false;
        QTest::newRow("text-block TYPE blanks")   << "" << "  " << false << -1 << 0 << F << 4 << 1 << false;
        QTest::newRow("surplus value not shown")  << "" << "surplus" << false << -1 << 0 << F << -1 << 0 << false;
        QTest::newRow("cut part not shown")       << "" << "needle" << false << -1 << 0 << F << -1 << 0 << false;
        QTest::newRow("up to the cut")            << "" << "aaan" << false << -1 << 0 << F << 10 << 3 << false;
        // Values are split at commas, so no cell holds one.
        QTest::newRow("no value holds a comma")   << "" << "P1,10" << false << -1 << 0 << F << -1 << 0 << false;
        QTest::newRow("empty text")               << "" << "" << false << -1 << 0 << F << -1 << 0 << false;
        QTest::newRow("filtered first")           << "CIR*" << "k7" << false << -1 << 0 << F << 0 << 2 << false;
        QTest::newRow("filtered next")            << "CIR*" << "k7" << false << 0 << 2 << F << 1 << 2 << false;
        QTest::newRow("filtered wraps")           << "CIR*" << "k7" << false << 1 << 2 << F << 0 << 2 << true;
        QTest::newRow("filter hides the rest")    << "CIR*" << "P1" << false << -1 << 0 << F << -1 << 0 << false;
        // The filter "tol" shows no line, so nothing can be found.
        QTest::newRow("filter shows nothing")     << "tol" << "PT" << false << -1 << 0 << F << -1 << 0 << false;
        // clang-format on
    }
    void find() {
        QFETCH(QString, filter);
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(int, fromRecord);
        QFETCH(int, fromColumn);
        QFETCH(SearchDirection, direction);
        QFETCH(int, record);
        QFETCH(int, column);
        QFETCH(bool, wrapped);
        const MeasurementTable table = Loaded(filter.toUtf8().constData());
        std::optional<TableCell> from;
        // A negative fromRecord leaves from empty, meaning no current cell.
        if (fromRecord >= 0) from = TableCell{size_t(fromRecord), fromColumn};
        const kiv::SearchResult result =
            TableSearch(text.toStdString(), matchCase).Find(table, from, direction);
        if (record < 0) {
            QVERIFY(!result.cell);
            return;
        }
        QVERIFY(result.cell);
        QCOMPARE(int(result.cell->record), record);
        QCOMPARE(result.cell->column, column);
        QCOMPARE(result.wrapped, wrapped);
    }

    // Every match, found one after the other, visits each matching cell once in grid order.
    void findWalksEveryMatchInOrder() {
        const MeasurementTable table = Loaded();
        const TableSearch search("k7", false);
        // These are all four cells holding k7 in any case, in record then column order.
        const std::vector<TableCell> expected = {{2, 2}, {5, 1}, {6, 2}, {7, 2}};
        std::optional<TableCell> at;
        // Two passes round the table; only the first match of the second pass, at k == 4, reports
        // wrapped.
        for (size_t k = 0; k < 2 * expected.size(); ++k) {
            const kiv::SearchResult result = search.Find(table, at, SearchDirection::Forward);
            QVERIFY(result.cell);
            QCOMPARE(*result.cell, expected[k % expected.size()]);
            QCOMPARE(result.wrapped, k == expected.size());
            // Each found cell becomes the start of the next search.
            at = result.cell;
        }
    }

    // Long tables are passed over in blocks of rows; matches on either side of a block's edge, in
    // shown and hidden rows, are all met, in order both ways.
    void findAcrossBlocks_data() {
        QTest::addColumn<QString>("filter");
        QTest::newRow("all rows") << "";
        QTest::newRow("every other row") << "PT";
    }
    void findAcrossBlocks() {
        QFETCH(QString, filter);
        std::string report;
        // Line numbers chosen around 256 and 512, plus the first and last two lines.
        const std::vector<int> marked = {1, 255, 256, 257, 512, 700, 1999, 2000}; // ROWNO
        for (int line = 1; line <= 2000; ++line) {
            // Odd lines are PT and even lines are CIR, so the "PT" filter hides every even line.
            report += line % 2 ? "PT," : "CIR,";
            report += std::find(marked.begin(), marked.end(), line) != marked.end() ? "mark" : "plain";
            report += ",1.5\n";
        }
        MeasurementTable table;
        table.LoadFromBytes(kiv::ByteBuffer(report));
        table.SetFilter(filter.toStdString());
        std::vector<int> expected; // the shown marked lines
        for (const int line : marked)
            if (filter.isEmpty() || line % 2) expected.push_back(line);
        for (const auto direction : {SearchDirection::Forward, SearchDirection::Backward}) {
            const TableSearch search("MARK", false);
            std::vector<int> met;
            std::optional<TableCell> at;
            while (true) {
                const kiv::SearchResult result = search.Find(table, at, direction);
                // A match must always exist. The wrapped result is the first match again, so it
                // ends the loop unrecorded.
                QVERIFY(result.cell);
                // The FEATNAME "mark" matches "MARK" because case is ignored.
                QCOMPARE(result.cell->column, 2);
                if (result.wrapped) break;
                met.push_back(table.Record(result.cell->record).RowNo());
                at = result.cell;
            }
            // A backward walk meets the lines in reverse, so it is reversed before comparing.
            if (direction == SearchDirection::Backward) std::reverse(met.begin(), met.end());
            QCOMPARE(met, expected);
        }
    }

    // Digits are looked for in whole blocks of rows too: a block's values by their text, its line
    // numbers by arithmetic. Matches in line numbers and in values on both sides of block edges
    // are met in order both ways, with every row shown and with gaps in the line numbers.
    void findDigitsAcrossBlocks_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<int>>("lines"); // of the matches in order, ROWNO or value
        // No value holds a digit run like 777 ("plain", "a.b"), so only the line numbers 777 and
        // 1777 match.
        QTest::newRow("in line numbers only") << ""
                                              << "777" << std::vector<int>{777, 1777};
        QTest::newRow("across a block's edge") << ""
                                               << "256" << std::vector<int>{256, 1256};
        QTest::newRow("a value and line numbers") << ""
                                                  << "1999" << std::vector<int>{300, 1999};
        // The lines holding "05" are x05 for each hundred from 105 to 1905, then 1005, then 1050
        // to 1059: 29 in all.
        QTest::newRow("a leading zero")
            << ""
            << "05" << std::vector<int>{105,  205,  305,  405,  505,  605,  705,  805,  905,  1005,
                                        1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1058, 1059,
                                        1105, 1205, 1305, 1405, 1505, 1605, 1705, 1805, 1905};
        // Both 777 and 1777 are odd, so they stay shown under the PT filter.
        QTest::newRow("gaps: the rows shown") << "PT"
                                              << "777" << std::vector<int>{777, 1777};
        QTest::newRow("gaps: a hidden row's number") << "PT"
                                                     << "1256" << std::vector<int>{};
    }
    void findDigitsAcrossBlocks() {
        QFETCH(QString, filter);
        QFETCH(QString, text);
        QFETCH(std::vector<int>, lines);
        std::string report;
        for (int line = 1; line <= 2000; ++line)
            report += std::string(line % 2 ? "PT," : "CIR,") + (line == 300 ? "no1999x" : "plain") + ",a.b\n";
        MeasurementTable table;
        table.LoadFromBytes(kiv::ByteBuffer(report));
        table.SetFilter(filter.toStdString());
        for (const auto direction : {SearchDirection::Forward, SearchDirection::Backward}) {
            const TableSearch search(text.toStdString(), false);
            std::vector<int> met;
            std::optional<TableCell> at;
            while (true) {
                const kiv::SearchResult result = search.Find(table, at, direction);
                // Unlike the marked test, no match at all is allowed here, as in the empty last
                // case.
                if (!result.cell || result.wrapped) break;
                met.push_back(table.Record(result.cell->record).RowNo());
                at = result.cell;
            }
            if (direction == SearchDirection::Backward) std::reverse(met.begin(), met.end());
            QCOMPARE(met, lines);
        }
    }

    // Asks whether any number from low to high, written in decimal, holds the given digits.
    void numberRangeHolds_data() {
        QTest::addColumn<qulonglong>("low");
        QTest::addColumn<qulonglong>("high");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("holds");
        QTest::newRow("zero itself") << 0ULL << 0ULL << "0" << true;
        QTest::newRow("no zero in 1..9") << 1ULL << 9ULL << "0" << false;
        QTest::newRow("ten") << 1ULL << 10ULL << "0" << true;
        // 100 holds "00" and no number from 95 to 100 holds "01"; a leading zero is never written.
        QTest::newRow("01 needs a digit before it") << 95ULL << 100ULL << "01" << false;
        QTest::newRow("101") << 95ULL << 101ULL << "01" << true;
        // "000" first appears in 1000, one past the range.
        QTest::newRow("000 first in 1000") << 1ULL << 999ULL << "000" << false;
        QTest::newRow("1000") << 1ULL << 1000ULL << "000" << true;
        QTest::newRow("inside one number") << 123456ULL << 123456ULL << "345" << true;
        QTest::newRow("at the end of a range") << 250ULL << 259ULL << "59" << true;
        // 259 ends in "59"; the range up to 258 holds no such number.
        QTest::newRow("just past a range") << 250ULL << 258ULL << "59" << false;
        QTest::newRow("longer than the numbers") << 1ULL << 99999ULL << "123456" << false;
        // 4294967295 is 2^32 − 1, the top of an unsigned 32-bit value.
        QTest::newRow("the largest line number") << 4294967290ULL << 4294967295ULL << "4294967295" << true;
        QTest::newRow("not digits") << 1ULL << 100ULL << "1a" << false;
        // low above high is an empty range and holds nothing.
        QTest::newRow("an empty range") << 10ULL << 9ULL << "1" << false;
    }
    void numberRangeHolds() {
        QFETCH(qulonglong, low);
        QFETCH(qulonglong, high);
        QFETCH(QString, digits);
        QFETCH(bool, holds);
        QCOMPARE(TableSearch::NumberRangeHolds(low, high, digits.toStdString()), holds);
    }

    // A find in small steps ends where the find in one go does, and counts its rows.
    void searchRunInSteps() {
        const MeasurementTable table = Loaded();
        // Every text and direction is tried from no cell and from column 5 of each record.
        for (const char* text : {"k7", "zzz", "1", "ä"})
            for (const auto direction : {SearchDirection::Forward, SearchDirection::Backward})
                for (int from = -1; from < int(table.RecordCount()); ++from) {
                    const TableSearch search(text, false);
                    std::optional<TableCell> start;
                    if (from >= 0) start = TableCell{size_t(from), 5};
                    // Step returns true once the run is finished; its result must equal a single
                    // Find call.
                    kiv::SearchRun run(search, table, start, direction);
                    int steps = 0;
                    while (!run.Step(1))
                        ++steps;
                    const kiv::SearchResult whole = search.Find(table, start, direction);
                    QCOMPARE(run.Result().cell, whole.cell);
                    QCOMPARE(run.Result().wrapped, whole.wrapped);
                    QVERIFY(run.RecordsDone() <= run.RecordsTotal());
                    // Steps taken before finishing never exceed the number of records.
                    QVERIFY(steps <= int(table.RecordCount()));
                }
    }

    void recordForLine_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("record"); // -1: none shown
        // Unfiltered, line n is record n − 1.
        QTest::newRow("shown line") << "" << 5 << 4;
        QTest::newRow("first line") << "" << 1 << 0;
        // A line past the end gives the last record, 10.
        QTest::newRow("past the end") << "" << 1000 << 10;
        QTest::newRow("shown when filtered") << "CIR*" << 8 << 1;
        QTest::newRow("hidden: the next shown") << "CIR*" << 4 << 1;
        QTest::newRow("hidden before the first") << "CIR*" << 1 << 0;
        QTest::newRow("hidden after the last") << "CIR*" << 9 << 1;
        // With nothing shown, RecordForLine gives npos, which the test maps to -1.
        QTest::newRow("nothing shown") << "tol" << 3 << -1;
    }
    void recordForLine() {
        QFETCH(QString, filter);
        QFETCH(int, line);
        QFETCH(int, record);
        const MeasurementTable table = Loaded(filter.toUtf8().constData());
        const size_t found = kiv::RecordForLine(table, line);
        QCOMPARE(found == MeasurementTable::npos ? -1 : int(found), record);
    }
};

QTEST_APPLESS_MAIN(TestTableSearch)
#include "tst_tablesearch.moc"
