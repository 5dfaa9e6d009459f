// The grid and the report session in step: cells selected -> the rows they touch; rows selected by
// another view -> whole rows in the grid; the cursor both ways; under a filter too.
#include "GridSessionLink.h"
#include "KivMain.h"

#include <QItemSelectionModel>
#include <QWindow>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

namespace {

const QString Fixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");

kiv::RowSelection Rows(std::initializer_list<std::pair<size_t, size_t>> ranges) {
    kiv::RowSelection rows;
    for (const auto& [first, end] : ranges) rows.AddRange(first, end);
    return rows;
}

// The grid's selected cells, as "row:firstColumn-lastColumn" per selected shown row.
QStringList GridRows(const TKivMainForm& form) {
    QStringList rows;
    const auto* model = form.CdsModel;
    for (int row = 0; row < model->rowCount(); ++row) {
        int first = -1, last = -1;
        for (int col = 0; col < model->columnCount(); ++col)
            if (form.DBGrid->selectionModel()->isSelected(model->index(row, col))) {
                if (first < 0) first = col;
                last = col;
            }
        if (first >= 0) rows << QStringLiteral("%1:%2-%3").arg(row).arg(first).arg(last);
    }
    return rows;
}

} // namespace

class TestGridSessionLink : public QObject {
    Q_OBJECT

  private slots:
    void gridCellsSelectTouchedRows() {
        TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false});
        form.OpenFile(Fixture);
        auto* model = form.CdsModel;
        QItemSelection cells;
        cells.select(model->index(1, 2), model->index(3, 4));
        cells.select(model->index(7, 0), model->index(7, 0));
        form.DBGrid->selectionModel()->select(cells, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(form.Session().Selection(), Rows({{1, 4}, {7, 8}}));
        // The cell selection stays cells: the session's answer is not passed back.
        QCOMPARE(GridRows(form), (QStringList{"1:2-4", "2:2-4", "3:2-4", "7:0-0"}));
    }

    void sessionRowsSelectWholeGridRows_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all shown") << QString() << QStringList{"0:0-27", "4:0-27", "5:0-27", "9:0-27", "11:0-27"};
        // P* shows the rows 1 .. 8 (PT) and 10 (PLN) of twelve.
        QTest::newRow("filtered") << QStringLiteral("P*") << QStringList{"3:0-27", "4:0-27"};
    }
    void sessionRowsSelectWholeGridRows() {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false});
        form.OpenFile(Fixture);
        form.Session().SetFilter(filter.toStdString());
        if (!filter.isEmpty()) QCOMPARE(form.Cds.RecordCount(), size_t(9));
        form.Session().SetSelection(Rows({{0, 1}, {4, 6}, {9, 10}, {11, 12}}));
        QCOMPARE(GridRows(form), expected);
        // The selection outlives a change of filter.
        form.Session().SetFilter("");
        QCOMPARE(form.Session().Selection(), Rows({{0, 1}, {4, 6}, {9, 10}, {11, 12}}));
        QCOMPARE(GridRows(form), (QStringList{"0:0-27", "4:0-27", "5:0-27", "9:0-27", "11:0-27"}));
    }

    // Thousands of scattered rows (a rectangle over a dense plot) are painted and copied from the
    // grid's own row list: through the selection model each painted cell would look at every range.
    // The grid's own selection then replaces them.
    void scatteredRowsBypassTheSelectionModel() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scattered.csv"));
        {
            std::ofstream out(path.toStdString(), std::ios::binary);
            for (int i = 0; i < 4000; ++i) out << "PT,P,1.5,2.5,3.5\r\n";
        }
        TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false});
        form.resize(1000, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(path);
        kiv::RowSelection even;
        for (size_t row = 0; row < 4000; row += 2) even.Add(row);
        form.Session().SetSelection(even);
        TyornDBGrid& grid = *form.DBGrid;
        QVERIFY(!grid.selectionModel()->hasSelection());
        QCOMPARE(grid.RowsSelectedElsewhere(), even);
        const std::vector<kiv::CellBlock> blocks = grid.SelectedBlocks();
        QVERIFY(!blocks.empty());
        QCOMPARE(blocks.front().top, size_t(0));
        QCOMPARE(blocks.back().bottom, size_t(3998));

        // Two rows alike but for the selection: the selected one is washed.
        const int column = 3;
        const QImage picture = grid.viewport()->grab().toImage();
        const QPoint selected = grid.visualRect(form.CdsModel->index(20, column)).center();
        const QPoint plain = grid.visualRect(form.CdsModel->index(21, column)).center();
        QVERIFY(picture.rect().contains(plain));
        QVERIFY(picture.pixel(selected) != picture.pixel(plain));

        grid.selectionModel()->select(form.CdsModel->index(21, column), QItemSelectionModel::ClearAndSelect);
        QVERIFY(grid.RowsSelectedElsewhere().Empty());
        QCOMPARE(form.Session().Selection(), Rows({{21, 22}}));
    }

    // Under a filter each shown row of the grid's selection is looked up on its own: a drag passes
    // it on once it ends, not at every move.
    void filteredDragPassedOnWhenItEnds() {
        TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false});
        form.resize(1000, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(Fixture);
        form.Session().SetFilter("P*");
        TyornDBGrid& grid = *form.DBGrid;
        QWindow* window = form.windowHandle();
        const auto at = [&](int row) {
            return grid.viewport()->mapTo(&form, grid.visualRect(form.CdsModel->index(row, 3)).center());
        };
        QTest::mousePress(window, Qt::LeftButton, {}, at(0));
        for (int row = 1; row <= 3; ++row) {
            QTest::mouseMove(window, at(row));
            QCoreApplication::processEvents();
        }
        QCOMPARE(GridRows(form), (QStringList{"0:3-3", "1:3-3", "2:3-3", "3:3-3"}));
        QVERIFY(form.Session().Selection().Empty());
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(3));
        QTRY_COMPARE(form.Session().Selection(), Rows({{1, 5}})); // shown rows 0 .. 3 are table rows 1 .. 4
        // A keyboard change comes on the next turn of the event loop.
        grid.selectionModel()->select(form.CdsModel->index(8, 0), QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(form.Session().Selection(), Rows({{10, 11}}));
    }

    void cursorBothWays() {
        TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false});
        form.OpenFile(Fixture);
        form.Session().SetFilter("P*");
        form.DBGrid->setCurrentIndex(form.CdsModel->index(7, 3)); // row 8 of the table
        QCOMPARE(form.Session().CurrentRow(), size_t(8));
        form.Session().SetCurrentRow(10);
        QCOMPARE(form.DBGrid->currentIndex().row(), 8);
        QCOMPARE(form.DBGrid->currentIndex().column(), 3);
        form.Session().SetCurrentRow(9); // hidden by the filter: the grid stays
        QCOMPARE(form.DBGrid->currentIndex().row(), 8);
    }
};

QTEST_MAIN(TestGridSessionLink)
#include "tst_gridsessionlink.moc"
