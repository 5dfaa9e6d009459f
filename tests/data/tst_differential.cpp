// The fast loader against the plain reference loader on generated files: any difference is a bug
// in one of them.
#include "LoadError.h"
#include "MeasurementTable.h"
#include "ReferenceLoader.h"

#include <QTest>
#include <random>

namespace {

class Generator {
  public:
    explicit Generator(uint64_t seed) : rng_(seed) {}

    std::string File() {
        std::u32string text;
        const int lines = Pick(40);
        for (int n = 0; n < lines; ++n) {
            text += Line();
            static const char32_t* breaks[] = {U"\r\n", U"\r", U"\n", U"\n\r"};
            if (n + 1 < lines || Pick(2)) text += breaks[Pick(Pick(5) ? 1 : 4)];
        }
        if (Pick(12) == 0) text.insert(text.begin() + Pick(int(text.size()) + 1), char32_t(0));
        return Encode(text);
    }

    // Many 8-bit lines, to span many groups of rows.
    std::string ManyLines(int count) {
        std::string out;
        for (int n = 0; n < count; ++n) {
            for (char32_t c : Line())
                out += c < 0x100 ? char(c) : '?';
            out += Pick(3) ? "\r\n" : "\n";
        }
        return out;
    }

  private:
    int Pick(int n) { return n <= 0 ? 0 : int(rng_() % uint64_t(n)); }

    std::u32string Value() {
        static const char32_t* samples[] = {
            U"PT",     U"CIR-C",  U"TXT",    U"TXT-C",      U"TOL",    U"PT-C-C", U"-C",     U"12.5",
            U"$1F",    U"-3",     U"0x2",    U"2",          U"3",      U"x",      U" P1 ",   U"\t",
            U"\u00e4", U"\u20ac", U"\u4e00", U"\U0001F600", U"\u0081", U"a\\b",   U"\u0001", U"\u00a0"};
        std::u32string v;
        const int parts = Pick(4);
        for (int i = 0; i < parts; ++i)
            v += samples[Pick(int(std::size(samples)))];
        if (Pick(30) == 0) v += std::u32string(95 + Pick(20), U'\u00e9');
        return v;
    }

    std::u32string Line() {
        std::u32string line;
        if (Pick(4) == 0) { // a text record with its count in the tenth value
            line = Pick(3) ? U"TXT" : U"TXT-C";
            for (int i = 0; i < 8; ++i)
                line += U",";
            line += U",";
            line += Value();
            return line;
        }
        const int values = Pick(Pick(6) ? 8 : 32);
        for (int i = 0; i < values; ++i) {
            if (i) line += U',';
            line += Value();
        }
        return line;
    }

    std::string Encode(const std::u32string& text) {
        std::string out;
        const int kind = Pick(6);
        if (kind <= 1) { // 8-bit; characters outside the code page written as raw bytes
            for (char32_t c : text)
                out += c < 0x100 ? char(c) : char(Pick(256));
            return out;
        }
        if (kind <= 3) {
            out = kind == 2 ? "\xEF\xBB\xBF" : "";
            for (char32_t c : text) {
                if (Pick(60) == 0) out += char(0x80 + Pick(128)); // malformed
                if (c < 0x80)
                    out += char(c);
                else if (c < 0x800) {
                    out += char(0xC0 | (c >> 6));
                    out += char(0x80 | (c & 0x3F));
                } else if (c < 0x10000) {
                    out += char(0xE0 | (c >> 12));
                    out += char(0x80 | ((c >> 6) & 0x3F));
                    out += char(0x80 | (c & 0x3F));
                } else {
                    out += char(0xF0 | (c >> 18));
                    out += char(0x80 | ((c >> 12) & 0x3F));
                    out += char(0x80 | ((c >> 6) & 0x3F));
                    out += char(0x80 | (c & 0x3F));
                }
            }
            return out;
        }
        const bool little = kind == 4;
        out = little ? "\xFF\xFE" : "\xFE\xFF";
        auto unit = [&](char32_t u) {
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            out += little ? lo : hi;
            out += little ? hi : lo;
        };
        for (char32_t c : text) {
            if (c >= 0x10000) {
                unit(0xD800 + ((c - 0x10000) >> 10));
                if (Pick(8)) unit(0xDC00 + ((c - 0x10000) & 0x3FF)); // sometimes a lone surrogate
            } else {
                unit(c);
            }
        }
        if (Pick(5) == 0) out += char(Pick(256)); // odd last byte
        return out;
    }

    std::mt19937_64 rng_;
};

QString Describe(const std::string& bytes) {
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex(' '));
}

// Where the fast loader, run with these options, differs from the reference; empty when nowhere.
// Messages are built only on a mismatch: describing the file for every value would dominate.
QString Mismatch(const std::string& bytes, const kiv::LoadOptions& options) {
    std::vector<reference::Row> expected;
    bool referenceFailed = false;
    try {
        expected = reference::Load(bytes);
    } catch (const std::runtime_error&) {
        referenceFailed = true;
    }
    kiv::MeasurementTable table;
    bool fastFailed = false;
    try {
        table.LoadFromBytes(kiv::ByteBuffer(bytes), ',', nullptr, options);
    } catch (const kiv::LoadError&) {
        fastFailed = true;
    }
    const QString where =
        QString("%1 threads, %2-byte chunks: ").arg(options.threads).arg(options.chunkBytes);
    if (fastFailed != referenceFailed) return where + "failure " + Describe(bytes);
    if (fastFailed) return {};
    if (table.TotalRowCount() != expected.size()) return where + "row count " + Describe(bytes);
    for (size_t r = 0; r < expected.size(); ++r) {
        const kiv::RowView row = table.Row(r);
        if (row.RowNo() != expected[r].rowNo || row.RecordType() != expected[r].recordType)
            return where + QString("row %1: ").arg(r) + Describe(bytes);
        for (int v = 0; v < 27; ++v)
            if (row.Text(v + 1) != expected[r].values[size_t(v)])
                return where + QString("row %1 value %2: ").arg(r).arg(v + 1) + Describe(bytes);
    }
    return {};
}

} // namespace

class TestDifferential : public QObject {
    Q_OBJECT
  private slots:
    void fastLoaderMatchesReference();
    void chunkBoundaries_data();
    void chunkBoundaries();
    void manyRowsInManyChunks();
};

void TestDifferential::fastLoaderMatchesReference() {
    Generator gen(20261215);
    constexpr int Files = 4000;
    for (int f = 0; f < Files; ++f) {
        const std::string bytes = gen.File();
        // As loaded for real, and cut into small chunks split by several threads.
        for (const kiv::LoadOptions& options : {kiv::LoadOptions{}, kiv::LoadOptions{3, size_t(1 + f % 40)}})
            if (const QString mismatch = Mismatch(bytes, options); !mismatch.isEmpty())
                QFAIL(qPrintable(QString("file %1, %2").arg(f).arg(mismatch)));
    }
}

// Files whose meaning depends on what an earlier chunk held, loaded with the text cut at every
// position.
void TestDifferential::chunkBoundaries_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text block across chunks") << QByteArray(
        "PT,P1\r\nTXT,T1,,,,,,,,3\r\nPT,inside\r\n,continued\r\nTXT,T2,,,,,,,,1\r\n,x\r\nCIR,C1\r\n");
    QTest::newRow("text block longer than the file") << QByteArray("TXT,,,,,,,,,99\n,a\nPT\n\nTXT-C\n");
    QTest::newRow("CR LF pairs, lone CRs and LF CR") << QByteArray("PT,1\r\n\r\nCIR,2\r\r\nLN,3\n\rPLN\r\n");
    QTest::newRow("NUL in a later chunk") << QByteArray("PT,P1\r\nCIR,C1\r\nLN,L1\0\r\nPLN,E1\r\n", 31);
    QTest::newRow("UTF-8 with a mark")
        << QByteArray("\xEF\xBB\xBFPT,\xC3\xA4\r\nTXT,,,,,,,,,1\r\n,\xE2\x82\xAC\r\n");
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFEP\0T\0,\0\xAC\x20\r\0\n\0C\0I\0R\0\r\0\n\0", 24);
}

void TestDifferential::chunkBoundaries() {
    QFETCH(QByteArray, bytes);
    const std::string file = bytes.toStdString();
    for (unsigned threads : {1u, 3u})
        for (size_t chunkBytes = 1; chunkBytes <= file.size(); ++chunkBytes)
            if (const QString mismatch = Mismatch(file, {threads, chunkBytes}); !mismatch.isEmpty())
                QFAIL(qPrintable(mismatch));
}

void TestDifferential::manyRowsInManyChunks() {
    Generator gen(7);
    const std::string file = gen.ManyLines(1500);
    for (unsigned threads : {1u, 2u, 3u})
        for (size_t chunkBytes : {7, 100, 1000, 4096, 1 << 20})
            if (const QString mismatch = Mismatch(file, {threads, chunkBytes}); !mismatch.isEmpty())
                QFAIL(qPrintable(mismatch.left(300)));
}

QTEST_APPLESS_MAIN(TestDifferential)
#include "tst_differential.moc"
