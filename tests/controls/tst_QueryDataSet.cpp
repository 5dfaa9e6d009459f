/*
 * Tests QueryDataSet, an in-memory set of records with named fields whose shown order follows the
 * selected index in its Indexes collection. init loads four records, with a null in each field,
 * and activates the set; each test then adds, selects, edits or renames indexes and reads the
 * resulting order back through Value. The sort options soNullFirst, soDescNullLast, soDescending
 * and soNoCase combine as flags, and the rows show how each placement of nulls and letter case
 * comes out. An item needs a name and fields before it can be activated or selected.
 */
#include "QueryDataSet.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// The values of one field down the shown rows, "-" for null.
QString Column(const QueryDataSet& query, int column) {
    QStringList values;
    // rowCount is 0 while the set is inactive, so the helper then returns an empty string.
    for (int row = 0; row < query.rowCount(); ++row) {
        const QVariant value = query.Value(row, column);
        values << (value.isNull() ? QStringLiteral("-") : value.toString());
    }
    return values.join(u' ');
}

} // namespace

class TestQueryDataSet : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        query = std::make_unique<QueryDataSet>();
        tester = std::make_unique<QAbstractItemModelTester>(
            query.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // NAME holds a null in the last record and N in the second, so each field has a null to
        // place.
        query->SetFieldNames({"NAME", "N"});
        query->AppendRecord({"b", 2});
        query->AppendRecord({"C", QVariant()});
        query->AppendRecord({"a", 3});
        query->AppendRecord({QVariant(), 1});
        query->SetActive(true);
    }
    void cleanup() {
        tester.reset();
        query.reset();
    }

    void inactiveShowsNoRows() {
        query->SetActive(false);
        QCOMPARE(query->rowCount(), 0);
        query->SetActive(true);
        QCOMPARE(Column(*query, 0), "b C a -");
    }

    void sortsByTheSelectedIndex_data() {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("order");
        // Without flags nulls sort last ascending and first descending; soNullFirst turns the
        // ascending case around and soDescNullLast the descending one. Letter case counts by
        // default, so "C" comes before "a" and "b".
        QTest::newRow("text ascending, nulls first")
            << "NAME" << int(soNullFirst | soDescNullLast) << 0 << "- C a b";
        QTest::newRow("text descending, nulls last")
            << "NAME" << int(soNullFirst | soDescNullLast | soDescending) << 0 << "b a C -";
        QTest::newRow("nulls last ascending") << "NAME" << 0 << 0 << "C a b -";
        QTest::newRow("nulls first descending") << "NAME" << int(soDescending) << 0 << "- b a C";
        // soNoCase puts "C" after "a" and "b".
        QTest::newRow("case ignored") << "NAME" << int(soNullFirst | soNoCase) << 0 << "- a b C";
        QTest::newRow("numbers") << "N" << int(soNullFirst) << 1 << "- 1 2 3";
        // An index on a field the set does not have still activates, but leaves the insertion
        // order.
        QTest::newRow("unknown field keeps the order") << "X" << 0 << 0 << "b C a -";
    }
    void sortsByTheSelectedIndex() {
        QFETCH(QString, fields);
        QFETCH(int, options);
        QFETCH(int, column);
        QFETCH(QString, order);
        // Name and fields are set before selecting, because selecting activates the index and
        // needs both.
        QueryIndex* index = query->Indexes().Add();
        index->SetFields(fields);
        index->SetName("IDX");
        index->SetOptions(TFDSortOptions::fromInt(options));
        index->SetSelected(true);
        QVERIFY(index->Active());
        QCOMPARE(query->IndexName(), "IDX");
        QCOMPARE(Column(*query, column), order);
    }

    // Every edit of the selected index resorts at once; renaming it keeps it selected and the
    // set's IndexName follows.
    void changingTheCurrentIndexResorts() {
        QueryIndex* index = query->Indexes().Add();
        index->SetFields("NAME");
        index->SetName("IDX");
        index->SetOptions(soNullFirst);
        QCOMPARE(Column(*query, 0), "b C a -"); // not selected yet
        index->SetSelected(true);
        QCOMPARE(Column(*query, 0), "- C a b");
        index->SetOptions(soNullFirst | soDescNullLast | soDescending);
        QCOMPARE(Column(*query, 0), "b a C -");
        index->SetFields("N");
        // Numbers descending with soDescNullLast: 3 2 1, then the null.
        QCOMPARE(Column(*query, 1), "3 2 1 -");
        index->SetName("OTHER");
        QCOMPARE(query->IndexName(), "OTHER");
        QVERIFY(index->Selected());
    }

    // At most one index is selected: selecting the second clears the first. SetIndexName finds the
    // item ignoring case.
    void selectionFollowsIndexName() {
        QueryIndex* first = query->Indexes().Add();
        first->SetFields("NAME");
        first->SetName("First");
        first->SetSelected(true);
        QueryIndex* second = query->Indexes().Add();
        second->SetFields("N");
        second->SetName("Second");
        second->SetSelected(true);
        QVERIFY(!first->Selected());
        QCOMPARE(Column(*query, 1), "1 2 3 -"); // no options: nulls last
        query->SetIndexName("first");
        QVERIFY(first->Selected());
        // The first index has no options, so ascending with nulls last and case-sensitive.
        QCOMPARE(Column(*query, 0), "C a b -");
        query->SetIndexesActive(false);
        // With indexes inactive the insertion order comes back.
        QCOMPARE(Column(*query, 0), "b C a -");
    }

    // The lookup compares whole names ignoring case; a prefix does not match.
    void findIndexIgnoresCase() {
        QueryIndex* index = query->Indexes().Add();
        index->SetName("Name");
        QCOMPARE(query->Indexes().FindIndex("NAME"), index);
        QCOMPARE(query->Indexes().FindIndex("NAM"), nullptr);
    }

    // Activating without a name throws; with a name but no fields selecting throws too. The failed
    // item stays inactive and unselected but remains in the collection.
    void activatingNeedsNameAndFields() {
        QueryIndex* index = query->Indexes().Add();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, index->SetActive(true));
        index->SetName("IDX");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, index->SetSelected(true));
        QVERIFY(!index->Active());
        QVERIFY(!index->Selected());
        QCOMPARE(query->Indexes().Count(), 1);
    }

    // A record appended to a sorted set is placed by the index in force: "B" lands between the
    // null and "C", not at the end.
    void appendKeepsTheOrderInForce() {
        QueryIndex* index = query->Indexes().Add();
        index->SetFields("NAME");
        index->SetName("IDX");
        index->SetOptions(soNullFirst);
        index->SetSelected(true);
        query->AppendRecord({"B"});
        QCOMPARE(Column(*query, 0), "- B C a b");
    }

  private:
    std::unique_ptr<QueryDataSet> query;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

QTEST_MAIN(TestQueryDataSet)
#include "tst_QueryDataSet.moc"
