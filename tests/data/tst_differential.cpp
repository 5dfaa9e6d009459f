// The fast loader against the plain reference loader on generated files: any difference is a bug
// in one of them.
#include "LoadError.h"
#include "MeasurementTable.h"
#include "RandomReport.h"
#include "ReferenceLoader.h"

#include <QTest>

namespace {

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
    kivtest::RandomReport gen(20261215);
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
    kivtest::RandomReport gen(7);
    const std::string file = gen.ManyLines(1500);
    for (unsigned threads : {1u, 2u, 3u})
        for (size_t chunkBytes : {7, 100, 1000, 4096, 1 << 20})
            if (const QString mismatch = Mismatch(file, {threads, chunkBytes}); !mismatch.isEmpty())
                QFAIL(qPrintable(mismatch.left(300)));
}

QTEST_APPLESS_MAIN(TestDifferential)
#include "tst_differential.moc"
