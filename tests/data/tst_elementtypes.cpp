/*
 * Table-driven tests of record-type lookup and of the feature and tolerance predicates.
 * GetRecordType is checked with a text-block counter and RecordTypeOf without one, and both must
 * agree on every keyword row. Further tests pin down how an open block overrides the keyword and
 * how the counter changes.
 */
#include "ElementTypes.h"

#include <QTest>

using namespace kiv;

class TestElementTypes : public QObject {
    Q_OBJECT
  private slots:
    void classify_data();
    void classify();
    void textBlockCountsDown();
    void negativeCounterIsLeftAlone();
    void featurePredicate_data();
    void featurePredicate();
    void tolerancePredicate_data();
    void tolerancePredicate();
};

// Matching is exact and case-sensitive with no trimming, and only one trailing upper-case -C is
// stripped. The expected numbers are positions in the keyword list.
void TestElementTypes::classify_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("type");
    QTest::newRow("PT") << QByteArray("PT") << 0;
    QTest::newRow("LTT") << QByteArray("LTT") << 28;
    QTest::newRow("DIST") << QByteArray("DIST") << 13;
    QTest::newRow("TG") << QByteArray("TG") << 23;
    QTest::newRow("CIR-C") << QByteArray("CIR-C") << 3;
    QTest::newRow("TXT-C") << QByteArray("TXT-C") << 16;
    QTest::newRow("TOL-C") << QByteArray("TOL-C") << 22;
    QTest::newRow("WIN-C") << QByteArray("WIN-C") << 14;
    QTest::newRow("lower case") << QByteArray("pt") << -1;
    QTest::newRow("mixed case") << QByteArray("Pt") << -1;
    QTest::newRow("lower suffix") << QByteArray("cir-c") << -1;
    QTest::newRow("suffix lower c") << QByteArray("CIR-c") << -1;
    // Blanks are not trimmed at this level, so a padded keyword is unknown.
    QTest::newRow("blank before") << QByteArray(" PT") << -1;
    QTest::newRow("blank after") << QByteArray("PT ") << -1;
    // The suffix alone strips to empty, which matches no keyword.
    QTest::newRow("suffix alone") << QByteArray("-C") << -1;
    QTest::newRow("empty") << QByteArray("") << -1;
    QTest::newRow("one char") << QByteArray("C") << -1;
    // Only one -C is removed, and the remainder PT-C is not a keyword.
    QTest::newRow("double suffix") << QByteArray("PT-C-C") << -1;
    QTest::newRow("suffix inside") << QByteArray("P-CT") << -1;
}

void TestElementTypes::classify() {
    QFETCH(QByteArray, text);
    QFETCH(int, type);
    int32_t pending = 0;
    QCOMPARE(GetRecordType(std::string_view(text.constData(), text.size()), pending), type);
    // A zero counter must stay zero, because only a positive counter is decremented.
    QCOMPARE(pending, 0);
    QCOMPARE(RecordTypeOf(std::string_view(text.constData(), text.size())), type);
}

void TestElementTypes::textBlockCountsDown() {
    int32_t pending = 3;
    // Inside a block the keyword is ignored: PT gives 16 and the count falls from 3 to 2.
    QCOMPARE(GetRecordType("PT", pending), 16);
    QCOMPARE(pending, 2);
    pending = 1;
    QCOMPARE(GetRecordType("", pending), 16);
    QCOMPARE(pending, 0);
    // Once the count reaches zero, the next row is classified by its keyword again.
    QCOMPARE(GetRecordType("PT", pending), 0);
    // The stand-alone lookup never sees an open block.
    pending = 5;
    QCOMPARE(GetRecordType("CIR", pending), 16);
    QCOMPARE(RecordTypeOf("CIR"), 3);
}

void TestElementTypes::negativeCounterIsLeftAlone() {
    int32_t pending = -2;
    // A negative counter means no block, so PLN keeps type 8 and the counter is not touched.
    QCOMPARE(GetRecordType("PLN", pending), 8);
    QCOMPARE(pending, -2);
}

void TestElementTypes::featurePredicate_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<bool>("expected");
    // Plain and -C feature keywords pass. WIN, TXT, TOL, a double suffix, lower case, empty text
    // and a null value do not.
    QTest::newRow("CIR") << QByteArray("CIR") << false << true;
    QTest::newRow("CIR-C") << QByteArray("CIR-C") << false << true;
    QTest::newRow("DIST-C") << QByteArray("DIST-C") << false << true;
    QTest::newRow("PT") << QByteArray("PT") << false << true;
    QTest::newRow("WIN") << QByteArray("WIN") << false << false;
    QTest::newRow("WIN-C") << QByteArray("WIN-C") << false << false;
    QTest::newRow("TXT") << QByteArray("TXT") << false << false;
    QTest::newRow("TOL") << QByteArray("TOL") << false << false;
    QTest::newRow("CIR-C-C") << QByteArray("CIR-C-C") << false << false;
    QTest::newRow("cir") << QByteArray("cir") << false << false;
    QTest::newRow("empty") << QByteArray("") << false << false;
    QTest::newRow("null") << QByteArray() << true << false;
}

void TestElementTypes::featurePredicate() {
    QFETCH(QByteArray, text);
    QFETCH(bool, isNull);
    QFETCH(bool, expected);
    // The null row uses a default-constructed FieldValue rather than an empty view, so both the
    // null and the empty case are checked.
    const FieldValue value =
        isNull ? FieldValue() : FieldValue(std::string_view(text.constData(), text.size()));
    QCOMPARE(IsFeatureType(value), expected);
}

void TestElementTypes::tolerancePredicate_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<bool>("expected");
    QTest::newRow("TG") << QByteArray("TG") << false << true;
    QTest::newRow("TOL") << QByteArray("TOL") << false << true;
    // Unlike the feature predicate, the tolerance predicate rejects the -C forms.
    QTest::newRow("TOL-C") << QByteArray("TOL-C") << false << false;
    QTest::newRow("TG-C") << QByteArray("TG-C") << false << false;
    QTest::newRow("tol") << QByteArray("tol") << false << false;
    QTest::newRow("null") << QByteArray() << true << false;
}

void TestElementTypes::tolerancePredicate() {
    QFETCH(QByteArray, text);
    QFETCH(bool, isNull);
    QFETCH(bool, expected);
    const FieldValue value =
        isNull ? FieldValue() : FieldValue(std::string_view(text.constData(), text.size()));
    QCOMPARE(IsToleranceType(value), expected);
}

QTEST_APPLESS_MAIN(TestElementTypes)
#include "tst_elementtypes.moc"
