/*
 * Checks that RowSelection keeps half-open row ranges sorted and merged, however they are added,
 * and that Count equals the summed range lengths. Also checks that FromSortedRows and Contains
 * agree on which rows are selected.
 */
#include "RowSelection.h"

#include <QTest>

using namespace kiv;

// Registering RangeList as a metatype lets QTest carry it in a data column.
Q_DECLARE_METATYPE(kiv::RowSelection::RangeList)

namespace {
using Ranges = RowSelection::RangeList;
}

class TestRowSelection : public QObject {
    Q_OBJECT
  private slots:
    // Ranges added in any order end as sorted ranges that neither overlap nor touch.
    void addRange_data() {
        QTest::addColumn<Ranges>("added");
        QTest::addColumn<Ranges>("expected");
        // {5,5} is empty and {7,3} ends before it starts, so neither adds a row.
        QTest::newRow("empty range adds nothing") << Ranges{{5, 5}, {7, 3}} << Ranges{};
        QTest::newRow("apart stay apart") << Ranges{{10, 12}, {1, 3}} << Ranges{{1, 3}, {10, 12}};
        QTest::newRow("touching merge") << Ranges{{1, 3}, {3, 5}} << Ranges{{1, 5}};
        QTest::newRow("touching from the left") << Ranges{{3, 5}, {1, 3}} << Ranges{{1, 5}};
        // Ranges are half-open, so {1,2} holds only row 1 and stays apart from {3,8}. The ranges
        // {4,5} and {7,8} lie inside {3,8} and vanish into it.
        QTest::newRow("bridge swallows several")
            << Ranges{{1, 2}, {4, 5}, {7, 8}, {20, 21}, {3, 8}} << Ranges{{1, 2}, {3, 8}, {20, 21}};
        QTest::newRow("inside one") << Ranges{{0, 100}, {10, 20}} << Ranges{{0, 100}};
        QTest::newRow("covers all") << Ranges{{2, 3}, {5, 6}, {0, 9}} << Ranges{{0, 9}};
    }
    void addRange() {
        QFETCH(Ranges, added);
        QFETCH(Ranges, expected);
        RowSelection selection;
        for (const auto& r : added)
            selection.AddRange(r.first, r.end);
        QCOMPARE(selection.Ranges(), expected);
        // Expected count is the sum of end minus first; for "bridge swallows several" that is 1 +
        // 5 + 1 = 7.
        size_t count = 0;
        for (const auto& r : expected)
            count += r.end - r.first;
        QCOMPARE(selection.Count(), count);
    }

    void containsAndSortedRows() {
        // The duplicate 1 adds nothing: rows 0, 1 and 2 become {0,3}, and rows 9 and 10 become
        // {9,11}.
        const auto selection = RowSelection::FromSortedRows({0, 1, 1, 2, 5, 9, 10});
        QCOMPARE(selection.Ranges(), (Ranges{{0, 3}, {5, 6}, {9, 11}}));
        for (size_t row = 0; row < 13; ++row)
            QCOMPARE(selection.Contains(row), row <= 2 || row == 5 || row == 9 || row == 10);
        // A default-constructed selection holds no row.
        QVERIFY(!RowSelection().Contains(0));
    }
};

QTEST_APPLESS_MAIN(TestRowSelection)
#include "tst_rowselection.moc"
