// The sorted order of the shown rows: numbers by value before texts, texts by their bytes, equal
// values in line order, the first nine lines on top, a text block's lines under their TXT line.
#include "RowOrder.h"

#include <QtTest>

#include <string>
#include <vector>

using namespace kiv;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Windows-1252 bytes (no byte order mark, not UTF-8): \xC4 is one byte above every ASCII letter.
const char* const Report =
    "HDR,h,9\n"                   // 1..9: the header, values that would sort otherwise
    "HDR,h,8\n"
    "HDR,h,7\n"
    "HDR,h,6\n"
    "HDR,h,5\n"
    "HDR,h,4\n"
    "HDR,h,3\n"
    "HDR,h,2\n"
    "HDR,h,1\n"
    "PT,a,5\n"                    // 10
    "PT,b,abc\n"                  // 11
    "TXT,t,3,,,,,,,1\n"           // 12: a block of one line
    ",cont,0\n"                   // 13
    "PT,c,-1\n"                   // 14
    "PT,d,5.0\n"                  // 15: equal to 10 by value
    "PT,e\n"                      // 16: empty
    "PT,f,Abc\n"                  // 17
    "PT,g,1e0\n"                  // 18
    "PT,h,abc\n"                  // 19: equal to 11
    "PT,i,\xC4\n"                 // 20
    "PT,j,z\n";                   // 21

std::vector<int> RowNumbers(const std::vector<uint32_t>& rows) {
    std::vector<int> numbers;
    for (const uint32_t row : rows)
        numbers.push_back(int(row) + 1);
    return numbers;
}

} // namespace

class TestRowOrder : public QObject {
    Q_OBJECT
  private slots:
    void order_data();
    void order();
    void blockLineWithoutItsTxtLineSortsAlone();
    void manyRowsOnThreadsStayStable();
};

void TestRowOrder::order_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<std::vector<int>>("rows");
    const std::vector<int> header = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto after = [&](std::vector<int> rest) {
        std::vector<int> all = header;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    QTest::newRow("X ascending") << "X" << false << after({14, 18, 12, 13, 10, 15, 16, 17, 11, 19, 21, 20});
    QTest::newRow("X descending") << "X" << true << after({10, 15, 12, 13, 18, 14, 20, 21, 11, 19, 17, 16});
    QTest::newRow("ROWNO descending") << "ROWNO" << true << after({21, 20, 19, 18, 17, 16, 15, 14, 12, 13, 11, 10});
    // All texts; the block's line has its own FEATNAME, but goes with its TXT line.
    QTest::newRow("FEATNAME descending")
        << "FEATNAME" << true << after({12, 13, 21, 20, 19, 18, 17, 16, 15, 14, 11, 10});
    // Nothing but empty texts: line order.
    QTest::newRow("k2 ascending") << "k2" << false << after({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
}

void TestRowOrder::order() {
    QFETCH(QString, column);
    QFETCH(bool, descending);
    QFETCH(std::vector<int>, rows);
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(std::string(Report)));
    QCOMPARE(table.Row(12).InTextBlock(), true);
    QCOMPARE(table.Row(11).InTextBlock(), false);
    int field = 0;
    while (QString::fromLatin1(MeasurementTable::FieldDefs[size_t(field)].name) != column)
        ++field;
    const auto direction = descending ? SortDirection::Descending : SortDirection::Ascending;
    QCOMPARE(RowNumbers(SortedRows(table, field, direction)), rows);
}

void TestRowOrder::blockLineWithoutItsTxtLineSortsAlone() {
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(std::string(Report)));
    table.ShowOnly({9, 12, 13});
    QCOMPARE(RowNumbers(SortedRows(table, 3, SortDirection::Ascending)), (std::vector<int>{14, 13, 10}));
    table.ShowOnly({2, 12, 13});
    QCOMPARE(RowNumbers(SortedRows(table, 3, SortDirection::Descending)), (std::vector<int>{3, 13, 14}));
}

// Enough rows for several pieces sorted on their own and merged: equal values keep line order and
// text blocks stay whole.
void TestRowOrder::manyRowsOnThreadsStayStable() {
    std::string report;
    for (int line = 0; line < 200000; ++line)
        report += line % 50 == 0 ? "TXT,t," + std::to_string(line % 13) + ",,,,,,,2\n,x,100\n,y,-100\n"
                                 : "PT,p," + std::to_string(line % 13) + "\n";
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(std::move(report)));
    for (const unsigned threads : {1u, 2u, 3u}) {
        const std::vector<uint32_t> rows = SortedRows(table, 3, SortDirection::Descending, threads);
        QCOMPARE(rows.size(), table.RecordCount());
        for (size_t i = 0; i < 9; ++i)
            QCOMPARE(rows[i], uint32_t(i));
        const auto value = [&](uint32_t row) { return std::stoi(std::string(table.Row(row).Text(3))); };
        for (size_t i = 10; i < rows.size(); ++i) {
            const uint32_t row = rows[i], previous = rows[i - 1];
            if (table.Row(row).InTextBlock()) {
                QCOMPARE(row, previous + 1);
                continue;
            }
            const uint32_t previousLead = table.Row(previous).InTextBlock()
                                              ? previous - (table.Row(previous).Text(2) == "x" ? 1 : 2)
                                              : previous;
            if (previousLead < 9) continue;
            QVERIFY(value(previousLead) > value(row) || (value(previousLead) == value(row) && previousLead < row));
        }
    }
}

QTEST_APPLESS_MAIN(TestRowOrder)
#include "tst_roworder.moc"
