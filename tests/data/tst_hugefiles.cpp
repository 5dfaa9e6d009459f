// Huge and odd inputs, generated here rather than stored: the loader stays correct and bounded.
#include "LoadError.h"
#include "MeasurementTable.h"

#include <QTest>
#include <random>

using namespace kiv;

class TestHugeFiles : public QObject {
    Q_OBJECT
  private slots:
    void singleLineOf50MB();
    void fiveMillionEmptyLines();
    void randomBytes();
    void onlySeparators();
};

// A single line of just over 50 MiB. FEATNAME is expected to be cut to its first 100 bytes, while
// the value after it still lands in field 3, so the cut does not swallow the next separator.
void TestHugeFiles::singleLineOf50MB() {
    std::string line = "PT,";
    // 50u << 20 is 52,428,800 bytes of 'x'.
    line.append(50u << 20, 'x');
    line += ",tail";
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(line));
    QCOMPARE(table.TotalRowCount(), size_t(1));
    QCOMPARE(table.Row(0).RecordType(), 0);
    QCOMPARE(table.Row(0).Text(2), std::string_view(std::string(100, 'x')));
    QCOMPARE(table.Row(0).Text(3), std::string_view("tail"));
}

void TestHugeFiles::fiveMillionEmptyLines() {
    // Five million line breaks give five million empty rows: each break ends one line, and no
    // empty row follows the last one.
    const std::string text(5'000'000, '\n');
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(text));
    QCOMPARE(table.TotalRowCount(), size_t(5'000'000));
    const RowView last = table.Row(4'999'999);
    // Row indexes count from 0 and RowNo from 1, so index 4,999,999 is row 5,000,000.
    QCOMPARE(last.RowNo(), 5'000'000);
    QCOMPARE(last.RecordType(), -1);
    QCOMPARE(last.Text(1), std::string_view());
    table.SetFilter("PT");
    QCOMPARE(table.RecordCount(), size_t(0));
}

void TestHugeFiles::randomBytes() {
    std::mt19937_64 rng(42);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(1 + rng() % 200'000, '\0');
        for (char& c : bytes)
            c = char(rng());
        // Rounds 1, 5, 9… start with a UTF-16 little-endian mark and rounds 2, 6, 10… with a UTF-8
        // mark; the rest are read as 8-bit text. A decode that refuses the bytes throws LoadError,
        // and that round is skipped.
        if (round % 4 == 1)
            bytes.replace(0, 2, "\xFF\xFE");
        else if (round % 4 == 2)
            bytes.replace(0, 3, "\xEF\xBB\xBF");
        MeasurementTable table;
        try {
            table.LoadFromBytes(ByteBuffer(bytes));
        } catch (const LoadError&) {
            continue;
        }
        for (size_t r = 0; r < table.TotalRowCount(); ++r)
            for (int f = 1; f <= 27; ++f)
                QVERIFY(table.Row(r).Text(f).size() <= MeasurementTable::TextSize);
    }
}

void TestHugeFiles::onlySeparators() {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += std::string(size_t(i), ',') + "\r\n";
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(text));
    QCOMPARE(table.TotalRowCount(), size_t(1000));
    for (size_t r = 0; r < 1000; ++r) {
        QCOMPARE(table.Row(r).RecordType(), -1);
        for (int f = 1; f <= 27; ++f)
            QVERIFY(table.Row(r).Text(f).empty());
    }
}

QTEST_APPLESS_MAIN(TestHugeFiles)
#include "tst_hugefiles.moc"
