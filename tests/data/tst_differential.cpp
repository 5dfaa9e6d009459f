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

} // namespace

class TestDifferential : public QObject {
    Q_OBJECT
  private slots:
    void fastLoaderMatchesReference();
};

void TestDifferential::fastLoaderMatchesReference() {
    kivtest::RandomReport gen(20261215);
    constexpr int Files = 4000;
    for (int f = 0; f < Files; ++f) {
        const std::string bytes = gen.File();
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
            table.LoadFromBytes(kiv::ByteBuffer(bytes));
        } catch (const kiv::LoadError&) {
            fastFailed = true;
        }
        if (fastFailed != referenceFailed) QFAIL(qPrintable(Describe(bytes)));
        if (fastFailed) continue;
        // Messages are built only on a mismatch: describing the file for every value would dominate.
        if (table.TotalRowCount() != expected.size())
            QFAIL(qPrintable(QString("file %1 row count: %2").arg(f).arg(Describe(bytes))));
        for (size_t r = 0; r < expected.size(); ++r) {
            const kiv::RowView row = table.Row(r);
            if (row.RowNo() != expected[r].rowNo || row.RecordType() != expected[r].recordType)
                QFAIL(qPrintable(QString("file %1 row %2: %3").arg(f).arg(r).arg(Describe(bytes))));
            for (int v = 0; v < 27; ++v)
                if (row.Text(v + 1) != expected[r].values[size_t(v)])
                    QFAIL(qPrintable(QString("file %1 row %2 value %3: %4")
                                         .arg(f)
                                         .arg(r)
                                         .arg(v + 1)
                                         .arg(Describe(bytes))));
        }
    }
}

QTEST_APPLESS_MAIN(TestDifferential)
#include "tst_differential.moc"
