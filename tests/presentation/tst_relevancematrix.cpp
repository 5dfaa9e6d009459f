/*
 * Checks the relevance matrix, one column mask per element type with bit c set when column c
 * matters for that type, against a second reading of each row written as ranges of field names.
 * MaskOfFields turns such a text into a mask through FieldIndex, and rowsByFieldName compares it
 * both with RelevanceMatrix and with IsRelevantColumn for the bare keyword and the keyword with
 * "-C". Further tests pin general properties of the rows, and that unknown keywords, a missing
 * type and columns out of range are relevant nowhere.
 */
#include "ElementTypes.h"
#include "MeasurementTable.h"
#include "RelevanceMatrix.h"

#include <QTest>
#include <string>

using namespace kiv;

namespace {

// Linear search of the field table by exact name; an unknown name stops the test program, so a
// typo in a row text cannot pass unnoticed.
int FieldIndex(const QString& name) {
    for (int f = 0; f < MeasurementTable::FieldCount; ++f)
        if (QString::fromLatin1(MeasurementTable::FieldDefs[f].name) == name) return f;
    qFatal("unknown field %s", qPrintable(name));
}

// "X-k, VAR2, ORIENT-ZGS": the relevant fields written by name, a second reading of the matrix.
ColumnMask MaskOfFields(const QString& fields) {
    ColumnMask mask = 0;
    for (const QString& part : fields.split(',', Qt::SkipEmptyParts)) {
        // "A-B" sets every bit from A's index to B's; a single name splits into one piece, so
        // first and last are the same. Field names in these texts must not contain '-', or the
        // split would cut them.
        const QStringList range = part.trimmed().split('-');
        const int first = FieldIndex(range.first());
        const int last = FieldIndex(range.last());
        for (int c = first; c <= last; ++c)
            mask |= ColumnMask(1) << c;
    }
    return mask;
}

// Goes through the keyword in ElementNames, so the lookup by name is tested rather than the array
// index.
bool Relevant(int recordType, int column) {
    return IsRelevantColumn(ElementNames[recordType], column);
}

} // namespace

class TestRelevanceMatrix : public QObject {
    Q_OBJECT

  private slots:
    void rowsByFieldName_data() {
        QTest::addColumn<int>("recordType");
        QTest::addColumn<QString>("fields");
        // Row i belongs to element type i in ElementNames order, 29 types in all.
        const char* rows[29] = {
            "X-k, VAR2, ORIENT-ZGS, TXTNAME, MSTNAME",
            "X-ZGS, TXTNAME, MSTNAME",
            "X-k, TOLNAME-ZGS, TXTNAME, MSTNAME",
            "X-k, VAR1, ORIENT-ZGS, TXTNAME-k2",
            "X-k2",
            "X-k, VAR1-ZGS, TXTNAME-k2",
            "X-k, VAR1-ZGS, TXTNAME-k2",
            "X-k, VAR1-k2",
            "X-k, TOLNAME-ZGS, TXTNAME, MSTNAME",
            "X-k, VAR1, VAR2, ORIENT-ZGS, TXTNAME, MSTNAME",
            "X-k, VAR1, ORIENT-ZGS, TXTNAME, MSTNAME",
            "X-VAR2, ORIENT-ZGS, TXTNAME, MSTNAME",
            "X-VAR1, i1-k1, TOLNAME, LAYER, ZGS, TXTNAME, MSTNAME",
            "X-k, VAR1, TOLNAME-ZGS, TXTNAME, MSTNAME",
            "X-k, VAR1, i1-k1",
            "X-k1",
            "X-k1",
            "FEATNAME-Z",
            "FEATNAME-k2",
            "FEATNAME-k2",
            "FEATNAME, X",
            "X",
            "FEATNAME-k",
            "FEATNAME-k2",
            "FEATNAME-k2",
            "FEATNAME-k2",
            "FEATNAME-k2",
            "FEATNAME-j",
            "FEATNAME-k2",
        };
        for (int type = 0; type < 29; ++type)
            QTest::newRow(std::string(ElementNames[type]).c_str()) << type << QString::fromLatin1(rows[type]);
    }
    void rowsByFieldName() {
        QFETCH(int, recordType);
        QFETCH(QString, fields);
        const ColumnMask expected = MaskOfFields(fields);
        QCOMPARE(RelevanceMatrix[recordType], expected);
        const std::string keyword(ElementNames[recordType]);
        // Columns -1, 29 and 30 lie outside the 29 columns and must be irrelevant; a "-C" suffix
        // on the keyword must not change any answer.
        for (int column = -1; column <= 30; ++column) {
            const bool want = column >= 0 && column < 29 && ((expected >> column) & 1);
            QCOMPARE(IsRelevantColumn(std::string_view(keyword), column), want);
            QCOMPARE(IsRelevantColumn(std::string_view(keyword + "-C"), column), want);
        }
    }

    void propertiesOfTheMatrix() {
        for (int type = 0; type < 29; ++type) {
            // For every type, columns 0, 1 and 28 are irrelevant and column 3 is relevant; column
            // 2 is relevant from type 17 on, except type 21.
            QVERIFY(!Relevant(type, 0));
            QVERIFY(!Relevant(type, 1));
            QVERIFY(!Relevant(type, 28));
            QVERIFY(Relevant(type, 3));
            QCOMPARE(Relevant(type, 2), type >= 17 && type != 21);
        }
        // Row 18, FEATNAME through k2, is shared exactly by seven types.
        const ColumnMask all = RelevanceMatrix[18];
        QCOMPARE(all, MaskOfFields("FEATNAME-k2"));
        for (int type = 0; type < 29; ++type) {
            const bool fullRow = type == 18 || type == 19 || type == 23 || type == 24 || type == 25 ||
                                 type == 26 || type == 28;
            QCOMPARE(RelevanceMatrix[type] == all, fullRow);
            QCOMPARE(Relevant(type, 20), fullRow || type == 4 || type == 7); // RAD: SLT, UDF
        }
        QCOMPARE(RelevanceMatrix[5], RelevanceMatrix[6]);                   // HEX, ELL
        QCOMPARE(RelevanceMatrix[15], RelevanceMatrix[16]);                 // SEC, TXT
        QCOMPARE(RelevanceMatrix[2], RelevanceMatrix[8]);                   // LN, PLN
        QVERIFY(Relevant(27, 6) && Relevant(27, 7) && !Relevant(27, 8));    // RPT: i, j, not k
        QVERIFY(Relevant(12, 17) && Relevant(12, 19) && !Relevant(12, 18)); // ANG: LAYER, ZGS, not THICK
        // END keeps only column 3; 0b1100 is columns 2 and 3, and 0b111100 columns 2 to 5.
        QCOMPARE(RelevanceMatrix[21], ColumnMask(1) << 3);                  // END
        QCOMPARE(RelevanceMatrix[20], ColumnMask(0b1100));                  // SET
        QCOMPARE(RelevanceMatrix[17], ColumnMask(0b111100));                // VER
    }

    void noElementType_data() {
        QTest::addColumn<QString>("type");
        // Keywords match only in upper case, with no leading blank and at most one "-C" suffix.
        QTest::newRow("lower case") << "cir";
        QTest::newRow("empty") << "";
        QTest::newRow("continuation") << "  ";
        QTest::newRow("no keyword") << "HELLO";
        QTest::newRow("doubled suffix") << "CIR-C-C";
        QTest::newRow("leading space") << " CIR";
    }
    void noElementType() {
        QFETCH(QString, type);
        const std::string text = type.toStdString();
        for (int column = 0; column < 29; ++column)
            QVERIFY(!IsRelevantColumn(std::string_view(text), column));
    }

    void nullAndOutOfRange() {
        for (int column = 0; column < 29; ++column)
            QVERIFY(!IsRelevantColumn(std::nullopt, column));
        QVERIFY(!IsRelevantColumn("SLT", 29));
        QVERIFY(!IsRelevantColumn("SLT", -1));
        QVERIFY(!IsRelevantColumn("SLT", 1000));
        // RelevantColumns gives an empty mask for type numbers outside 0 to 28.
        QCOMPARE(RelevantColumns(-1), ColumnMask(0));
        QCOMPARE(RelevantColumns(29), ColumnMask(0));
    }
};

QTEST_APPLESS_MAIN(TestRelevanceMatrix)
#include "tst_relevancematrix.moc"
