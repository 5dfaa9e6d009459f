/*
 * Tests TyornDBGrid, a table view fed through a DataSource by either a QueryDataSet or a
 * MeasurementTableModel. Clicking a title or assigning SortFieldNames sorts the query through an
 * index named after the field, toggles the order when the name repeats, and draws an up or down
 * glyph on that field's titles; a model without indexes ignores this. Further tests cover the
 * top-left notification, column widths, scrolling with and without thumb tracking, the
 * OnDrawColumnCell handler (call order, rectangles, unclipped painting, selection and cursor over
 * it), copying to the clipboard, and an empty data set. QueryGrid wires query, source and grid
 * together in that order and attaches a model tester to the query.
 */
#include "MeasurementTableModel.h"
#include "YornDBControls.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace {

// Expected SortGlyph texts for ascending and descending order.
const QString Up = QStringLiteral("\u02C4");
const QString Down = QStringLiteral("\u02C5");
// The options a new grid reports and a freshly created index receives.
const TFDSortOptions Default = TFDSortOptions(soNullFirst) | soDescNullLast;

// A grid showing an active query of fields A, B, C in a window large enough for a few rows.
struct QueryGrid {
    QueryDataSet query;
    DataSource source;
    TyornDBGrid grid;
    QAbstractItemModelTester tester{&query, QAbstractItemModelTester::FailureReportingMode::QtTest};

    // Field A holds the letter 'a' + (row * 2) % rows, B counts down from rows and C holds the row
    // number; with three rows A is a c b, B is 3 2 1 and C is 0 1 2.
    explicit QueryGrid(int rows = 3, QStringList fields = {"A", "B", "C"}) {
        query.SetFieldNames(fields);
        for (int row = 0; row < rows; ++row)
            query.AppendRecord({QString(QChar(u'a' + (row * 2) % rows)), rows - row, QString::number(row)});
        query.SetActive(true);
        source.SetDataSet(&query);
        grid.SetDataSource(&source);
        grid.SetOptions(TDBGridOptions(dgTitles) | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                        dgRowSelect | dgConfirmDelete | dgCancelOnExit | dgTitleClick | dgTitleHotTrack);
        grid.resize(300, 200);
    }
    // Processing pending events after the window is exposed lets the layout and scroll bars settle
    // before a test reads them; the result says whether exposure happened.
    bool Show() {
        grid.show();
        const bool exposed = QTest::qWaitForWindowExposed(&grid);
        QCoreApplication::processEvents();
        return exposed;
    }
    // Clicks the middle of the section, in the header viewport's coordinates.
    void ClickTitle(int column) {
        QHeaderView* titles = grid.horizontalHeader();
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                                 titles->height() / 2));
    }
    QString Values(int column) const {
        QStringList values;
        for (int row = 0; row < query.rowCount(); ++row)
            values << query.Value(row, column).toString();
        return values.join(u' ');
    }
};

// Names the two common option sets so a failing comparison reads clearly; any other set shows as
// its integer.
QString Options(TFDSortOptions options) {
    if (options == Default) return "default";
    if (options == (Default | soDescending)) return "default+desc";
    return QString::number(options.toInt());
}

// One call of the cell handler.
struct Call {
    int row;
    int col;
    QRect rect;
    TGridDrawState state;
};

} // namespace

class TestYornDBGrid : public QObject {
    Q_OBJECT
  private slots:
    void newGridDefaults() {
        TyornDBGrid grid;
        QCOMPARE(grid.DefaultRowHeight(), 24);
        QVERIFY(!grid.ThumbTracking());
        QVERIFY(!grid.verticalScrollBar()->hasTracking());
        QCOMPARE(grid.SortFieldNames(), QString());
        QCOMPARE(grid.SortOptions(), Default);
        QVERIFY(grid.DefaultDrawing());
    }

    // The worked sequence: clicks on A, A, B, A, then A assigned from code.
    void titleClicksSortThroughNamedIndexes() {
        QueryGrid g;
        QVERIFY(g.Show());
        QStringList titleClicks;
        g.grid.SetOnTitleClick([&](const TColumn& column) { titleClicks << column.FieldName(); });
        QueryIndexes& indexes = g.query.Indexes();

        // The first click creates an index named and keyed by the field, gives it the default
        // options and selects it.
        g.ClickTitle(0);
        QCOMPARE(indexes.Count(), 1);
        QCOMPARE(indexes.Item(0)->Fields(), "A");
        QCOMPARE(Options(indexes.Item(0)->Options()), "default");
        QVERIFY(indexes.Item(0)->Active());
        QCOMPARE(g.query.IndexName(), "A");
        QCOMPARE(g.grid.SortFieldNames(), "A");
        QCOMPARE(Options(g.grid.SortOptions()), "default");
        QCOMPARE(g.grid.SortGlyph(0), Up);
        QCOMPARE(g.grid.SortGlyph(1), QString());
        QCOMPARE(g.Values(0), "a b c");

        // Clicking the same title again flips soDescending on both the index and the grid.
        g.ClickTitle(0);
        QCOMPARE(Options(indexes.Item(0)->Options()), "default+desc");
        QCOMPARE(Options(g.grid.SortOptions()), "default+desc");
        QCOMPARE(g.grid.SortGlyph(0), Down);
        QCOMPARE(g.Values(0), "c b a");

        // A new field adds a second index; the first keeps its descending options and loses its
        // glyph.
        g.ClickTitle(1);
        QCOMPARE(indexes.Count(), 2);
        QCOMPARE(Options(indexes.Item(0)->Options()), "default+desc");
        QCOMPARE(Options(indexes.Item(1)->Options()), "default");
        QCOMPARE(g.query.IndexName(), "B");
        QCOMPARE(g.grid.SortFieldNames(), "B");
        QCOMPARE(g.grid.SortGlyph(0), QString());
        QCOMPARE(g.grid.SortGlyph(1), Up);
        QCOMPARE(g.Values(1), "1 2 3");

        // Returning to A reuses its index but starts again in ascending order.
        g.ClickTitle(0);
        QCOMPARE(indexes.Count(), 2);
        QCOMPARE(g.query.IndexName(), "A");
        QCOMPARE(Options(indexes.Item(0)->Options()), "default");
        QCOMPARE(g.grid.SortGlyph(0), Up);
        QCOMPARE(g.Values(0), "a b c");

        // Assigning the name already in force toggles the order like a click, but calls no
        // title-click handler: the list holds only the four clicks.
        g.grid.SetSortFieldNames("A");
        QCOMPARE(Options(indexes.Item(0)->Options()), "default+desc");
        QCOMPARE(Options(g.grid.SortOptions()), "default+desc");
        QCOMPARE(g.grid.SortGlyph(0), Down);
        QCOMPARE(titleClicks, QStringList({"A", "A", "B", "A"}));
    }

    // With dgTitleClick off the handler stays silent, yet the click still sorts.
    void titleClickNotifiesOnlyWithTitleClickOption() {
        QueryGrid g;
        int clicks = 0;
        g.grid.SetOnTitleClick([&](const TColumn&) { ++clicks; });
        QVERIFY(g.Show());
        g.grid.SetOptions(g.grid.Options() & ~TDBGridOptions(dgTitleClick));
        g.ClickTitle(2);
        QCOMPARE(clicks, 0);
        QCOMPARE(g.grid.SortFieldNames(), "C"); // sorting does not depend on the option
    }

    // A new name from code keeps the grid's descending options, while the index created for B gets
    // the defaults.
    void newTextFromCodeKeepsTheGridsOptions() {
        QueryGrid g;
        QVERIFY(g.Show());
        g.ClickTitle(0);
        g.ClickTitle(0); // descending
        g.grid.SetSortFieldNames("B");
        QCOMPARE(g.grid.SortFieldNames(), "B");
        QCOMPARE(Options(g.grid.SortOptions()), "default+desc");
        QCOMPARE(Options(g.query.Indexes().FindIndex("B")->Options()), "default");
        QCOMPARE(g.grid.SortGlyph(1), Down); // the glyph follows the grid's options
    }

    // The glyph compares field names exactly, so "a" marks no column; the index lookup ignores
    // case, so the click on "A" reuses the item named "a" instead of adding one.
    void indexLookupIgnoresCaseButGlyphDoesNot() {
        QueryGrid g;
        QVERIFY(g.Show());
        g.grid.SetSortFieldNames("a");
        QCOMPARE(g.grid.SortFieldNames(), "a");
        QCOMPARE(g.grid.SortGlyph(0), QString());
        g.ClickTitle(0); // "A" differs from "a": a new sort, reusing the index item "a"
        QCOMPARE(g.query.Indexes().Count(), 1);
        QCOMPARE(g.grid.SortFieldNames(), "A");
        QCOMPARE(g.grid.SortGlyph(0), Up);
    }

    // Both columns showing field A get the glyph.
    void everyColumnOfTheSortedFieldShowsTheGlyph() {
        QueryGrid g(3, {"A", "B", "A"});
        QVERIFY(g.Show());
        g.ClickTitle(0);
        QCOMPARE(g.grid.SortGlyph(0), Up);
        QCOMPARE(g.grid.SortGlyph(1), QString());
        QCOMPARE(g.grid.SortGlyph(2), Up);
    }

    // With an inactive query, or no data source at all, the setters and the toggle change nothing
    // and create no index.
    void nothingHappensWithoutAnActiveQuery() {
        QueryGrid g;
        g.query.SetActive(false);
        g.grid.SetSortFieldNames("A");
        g.grid.SetSortOptions(soDescending);
        g.grid.ToggleSortingOrder();
        QCOMPARE(g.grid.SortFieldNames(), QString());
        QCOMPARE(g.grid.SortOptions(), Default);
        QCOMPARE(g.query.Indexes().Count(), 0);

        TyornDBGrid unbound;
        unbound.SetSortFieldNames("A");
        unbound.ToggleSortingOrder();
        QCOMPARE(unbound.SortFieldNames(), QString());
        QCOMPARE(unbound.SortOptions(), Default);
    }

    // The options are kept though no index is current, and the rows stay in insertion order.
    void sortOptionsStoredEvenWithoutACurrentIndex() {
        QueryGrid g;
        g.grid.SetSortOptions(soDescending);
        QCOMPARE(g.grid.SortOptions(), TFDSortOptions(soDescending));
        QCOMPARE(g.Values(2), "0 1 2");
    }

    // The grid adds an index item before the query rejects its empty name, so the item stays while
    // the grid's text remains empty.
    void emptyFieldNameFailsInTheQueryLayer() {
        QueryGrid g;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, g.grid.SetSortFieldNames(QString()));
        QCOMPARE(g.query.Indexes().Count(), 1);
        QCOMPARE(g.grid.SortFieldNames(), QString());
    }

    // The titles show no selection, so painting them with every row of a big report selected
    // reads no row: Qt's header would otherwise ask every row's flags for each title it paints.
    void titlesPaintWithoutReadingSelectedRows() {
        // Counts each flags call so the test can tell how many rows painting touches.
        struct CountingModel : MeasurementTableModel {
            using MeasurementTableModel::MeasurementTableModel;
            mutable int flagReads = 0;
            Qt::ItemFlags flags(const QModelIndex& index) const override {
                ++flagReads;
                return MeasurementTableModel::flags(index);
            }
        };
        kiv::MeasurementTable table;
        // 5000 identical records make reading every row's flags show up in the count.
        table.LoadFromBytes(kiv::ByteBuffer(QByteArray("PT,P1,1,2,3\r\n").repeated(5000).toStdString()));
        CountingModel model(table);
        DataSource source;
        source.SetDataSet(&model);
        TyornDBGrid grid;
        grid.SetOptions(grid.Options() | dgMultiSelect);
        grid.SetDataSource(&source);
        grid.resize(600, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.selectAll();
        // selectAll is expected to leave a single selection range covering all rows.
        QCOMPARE(grid.selectionModel()->selection().size(), 1);
        model.flagReads = 0;
        grid.horizontalHeader()->viewport()->repaint();
        // The cells in sight may be asked whether they are selected; the 5000 rows are not.
        QVERIFY2(model.flagReads < 1000, qPrintable(QString::number(model.flagReads)));
        // A new model keeps it so.
        source.SetDataSet(nullptr);
        source.SetDataSet(&model);
        grid.selectAll();
        model.flagReads = 0;
        grid.horizontalHeader()->viewport()->repaint();
        // The cells in sight may be asked whether they are selected; the 5000 rows are not.
        QVERIFY2(model.flagReads < 1000, qPrintable(QString::number(model.flagReads)));
    }

    // A MeasurementTableModel has no indexes: title clicks leave the sort text, options and glyphs
    // at their defaults and the rows in file order.
    void measurementTableIgnoresTitleClicks() {
        kiv::MeasurementTable table;
        table.LoadFromBytes(kiv::ByteBuffer("PT,P2\r\nCIR,C1\r\nLN,L0\r\n"));
        MeasurementTableModel model(table);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        DataSource source;
        source.SetDataSet(&model);
        TyornDBGrid grid;
        grid.SetDataSource(&source);
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QHeaderView* titles = grid.horizontalHeader();
        for (int column : {2, 2, 1}) {
            QTest::mouseClick(
                titles->viewport(), Qt::LeftButton, {},
                QPoint(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                       titles->height() / 2));
            QCOMPARE(grid.SortFieldNames(), QString());
            QCOMPARE(grid.SortOptions(), Default);
        }
        for (int column = 0; column < grid.ColumnCount(); ++column)
            QCOMPARE(grid.SortGlyph(column), QString());
        QCOMPARE(model.index(0, 2).data().toString(), "P2");
        QCOMPARE(model.index(2, 2).data().toString(), "L0");
    }

    void glyphPlace_data() {
        QTest::addColumn<int>("glyphWidth");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QPoint>("text");
        const QRect cell(100, 0, 80, 21); // right edge (exclusive) 180
        // In all three rows the box is 4 * (width / 2) pixels wide and ends at the exclusive right
        // edge 180, and the text starts a quarter of the box into it, at y 2: width 7 gives 4 * 3
        // = 12, a box from 168 and text at 171; width 1 gives an empty box at 180.
        QTest::newRow("7 wide") << 7 << QRect(168, 0, 12, 21) << QPoint(171, 2);
        QTest::newRow("8 wide") << 8 << QRect(164, 0, 16, 21) << QPoint(168, 2);
        QTest::newRow("1 wide") << 1 << QRect(180, 0, 0, 21) << QPoint(180, 2);
    }
    void glyphPlace() {
        QFETCH(int, glyphWidth);
        QFETCH(QRect, box);
        QFETCH(QPoint, text);
        const auto place = TyornDBGrid::SortGlyphPlace(QRect(100, 0, 80, 21), glyphWidth);
        QCOMPARE(place.box, box);
        QCOMPARE(place.text, text);
    }

    // The sorted column's glyph box reaches the section's right edge and takes the fixed colour;
    // the unsorted column 0 does not.
    void glyphBoxIsPaintedInTheFixedColour() {
        QueryGrid g;
        g.grid.SetFixedColor(QColor(255, 0, 255));
        QVERIFY(g.Show());
        g.ClickTitle(1);
        QHeaderView* titles = g.grid.horizontalHeader();
        QImage image(titles->viewport()->size(), QImage::Format_RGB32);
        titles->viewport()->render(&image);
        auto rightEdge = [&](int column) {
            return image.pixelColor(titles->sectionViewportPosition(column) + titles->sectionSize(column) - 1,
                                    1);
        };
        QCOMPARE(rightEdge(1), QColor(255, 0, 255));
        QVERIFY(rightEdge(0) != QColor(255, 0, 255));
    }

    // The handler fires once per real change of top row or left column; setting the same value
    // again is silent. Wider columns give the horizontal bar a range to scroll.
    void topLeftChangeFiresOncePerScroll() {
        QueryGrid g(50);
        QVERIFY(g.Show());
        int changes = 0;
        g.grid.SetOnTopLeftChanged([&](QObject* sender) {
            QCOMPARE(sender, &g.grid);
            ++changes;
        });
        g.grid.verticalScrollBar()->setValue(5);
        QCOMPARE(changes, 1);
        QCOMPARE(g.grid.TopRow(), 5);
        g.grid.verticalScrollBar()->setValue(5);
        QCOMPARE(changes, 1);
        for (int c = 0; c < 3; ++c)
            g.grid.SetColWidths(c, 200);
        QCoreApplication::processEvents();
        g.grid.horizontalScrollBar()->setValue(1);
        QCOMPARE(changes, 2);
        g.grid.SetLeftCol(2);
        QCOMPARE(changes, 3);
        g.grid.SetLeftCol(2);
        QCOMPARE(changes, 3);

        // Clearing the handler stops the notifications, though the scroll itself still happens.
        g.grid.SetOnTopLeftChanged(nullptr);
        g.grid.verticalScrollBar()->setValue(0);
        QCOMPARE(changes, 3);
        QCOMPARE(g.grid.TopRow(), 0);
    }

    // SetLeftCol scrolls so that column starts at viewport x 0; ClientWidth is the viewport's
    // width.
    void leftColScrollsThatColumnLeftmost() {
        QueryGrid g(3, {"A", "B", "C", "D", "E", "F"});
        for (int c = 0; c < 6; ++c)
            g.grid.SetColWidths(c, 120);
        QVERIFY(g.Show());
        QCOMPARE(g.grid.LeftCol(), 0);
        g.grid.SetLeftCol(3);
        QCOMPARE(g.grid.LeftCol(), 3);
        QCOMPARE(g.grid.columnViewportPosition(3), 0);
        QCOMPARE(g.grid.ClientWidth(), g.grid.viewport()->width());
    }

    // Reading a width past the last column returns DefaultColWidth, but setting one, here column 3
    // of three, throws InvalidGridOperation with this exact message.
    void colWidths() {
        QueryGrid g;
        g.grid.SetColWidths(1, 150);
        QCOMPARE(g.grid.ColWidths(1), 150);
        QCOMPARE(g.grid.Column(1).Width(), 150);
        QCOMPARE(g.grid.ColWidths(7), TyornDBGrid::DefaultColWidth);
        try {
            g.grid.SetColWidths(3, 10);
            QFAIL("no error");
        } catch (const InvalidGridOperation& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Gitterindex außerhalb des zulässigen Bereichs");
        }
    }

    // Without tracking the rows move only when the thumb is released; SetThumbTracking also turns
    // on the bar's own tracking, so the rows follow the drag.
    void thumbTracking() {
        QueryGrid g(50);
        QVERIFY(g.Show());
        QScrollBar* bar = g.grid.verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(7);
        QCOMPARE(g.grid.TopRow(), 0); // waits for the release
        bar->setSliderDown(false);
        QCOMPARE(g.grid.TopRow(), 7);

        g.grid.SetThumbTracking(true);
        QVERIFY(bar->hasTracking());
        bar->setSliderDown(true);
        bar->setSliderPosition(12);
        QCOMPARE(g.grid.TopRow(), 12); // follows the drag
        bar->setSliderDown(false);
    }

    // The cursor follows the thumb: during the drag with tracking, on the release without; its
    // column stays; the end of the track is the last row. Other scrolling leaves it alone.
    void cursorFollowsTheThumb_data() {
        QTest::addColumn<bool>("tracking");
        QTest::newRow("tracking") << true;
        QTest::newRow("no tracking") << false;
    }
    void cursorFollowsTheThumb() {
        QFETCH(bool, tracking);
        QueryGrid g(50);
        QVERIFY(g.Show());
        g.grid.SetThumbTracking(tracking);
        // The cursor starts at row 2, column 1; only its row follows the thumb.
        g.grid.setCurrentIndex(g.query.index(2, 1));
        QScrollBar* bar = g.grid.verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(7);
        QCOMPARE(g.grid.currentIndex(), g.query.index(tracking ? 7 : 2, 1));
        bar->setSliderDown(false);
        QCOMPARE(g.grid.TopRow(), 7);
        QCOMPARE(g.grid.currentIndex(), g.query.index(7, 1));
        QVERIFY(!g.grid.selectionModel()->isSelected(
            g.grid.currentIndex())); // the cursor moves, nothing is picked

        // Dragging to the bar's maximum puts the cursor on the last of the 50 rows.
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
        QCOMPARE(g.grid.currentIndex(), g.query.index(49, 1));

        bar->setValue(3); // not a drag: the wheel, the arrows of the bar
        QCOMPARE(g.grid.currentIndex(), g.query.index(49, 1));
    }

    // With default drawing off, the handler is called once per visible cell, rows then columns:
    // three rows by three columns make nine calls. A one-pixel line precedes each row and column,
    // so row 1 starts at y 21 and column 1 at x 61; column 2 starts at 60 + 1 + 150 + 1 = 212 and
    // row 2 at 42.
    void handlerGetsEveryDataCellInOrder() {
        QueryGrid g;
        g.grid.SetDefaultDrawing(false);
        g.grid.SetDefaultRowHeight(20);
        const int widths[] = {60, 150, 175};
        for (int c = 0; c < 3; ++c)
            g.grid.SetColWidths(c, widths[c]);
        g.grid.resize(600, 200);
        QVERIFY(g.Show());
        QList<Call> calls;
        QStringList texts;
        g.grid.SetOnDrawColumnCell([&](TyornDBGrid& sender, QPainter&, const QRect& rect, int dataCol,
                                       const TColumn& column, TGridDrawState state) {
            QCOMPARE(&sender, &g.grid);
            QCOMPARE(column.Index(), dataCol);
            QCOMPARE(column.Width(), rect.width());
            calls.append({g.query.CurrentRecord(), dataCol, rect, state});
            texts << column.Text();
        });
        QImage image(g.grid.viewport()->size(), QImage::Format_RGB32);
        g.grid.viewport()->render(&image);
        QCOMPARE(calls.size(), 9);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(calls[i].row, i / 3);
            QCOMPARE(calls[i].col, i % 3);
        }
        QCOMPARE(calls[4].rect, QRect(61, 21, 150, 20)); // row 1, column 1
        QCOMPARE(calls[8].rect, QRect(212, 42, 175, 20));
        // Row 1 holds A "c", B "2" and C "1".
        QCOMPARE(texts.mid(3, 3), QStringList({"c", "2", "1"}));
        QCOMPARE(g.query.CurrentRecord(), g.grid.currentIndex().row()); // the cursor again after the paint
    }

    // Grid lines come first, and what a handler paints outside its cell stays until a later cell
    // paints over it.
    void unclippedPaintingInCellOrder() {
        QueryGrid g;
        g.grid.SetDefaultDrawing(false);
        g.grid.SetDefaultRowHeight(20);
        for (int c = 0; c < 3; ++c)
            g.grid.SetColWidths(c, 50);
        QVERIFY(g.Show());
        g.grid.SetOnDrawColumnCell([&](TyornDBGrid&, QPainter& canvas, const QRect& rect, int dataCol,
                                       const TColumn&, TGridDrawState) {
            const int row = g.query.CurrentRecord();
            // With 50-pixel columns and 20-pixel rows the fill of cell (0, 0) covers x 0 to 80 and
            // y 0 to 25: the column line at 50, 30 pixels of column 1 and the row line at 20.
            if (row == 0 && dataCol == 0) // over its grid lines, 30 pixels into column 1 and 5 into row 1
                canvas.fillRect(QRect(rect.x(), rect.y(), rect.width() + 31, rect.height() + 6), Qt::red);
            if (row == 0 && dataCol == 1)
                canvas.fillRect(QRect(rect.x(), rect.y(), 10, rect.height()), Qt::green);
            if (row == 1) canvas.fillRect(rect, Qt::blue);
        });
        QImage image(g.grid.viewport()->size(), QImage::Format_RGB32);
        g.grid.viewport()->render(&image);
        QCOMPARE(image.pixelColor(50, 5), QColor(Qt::red));   // the grid line under cell 0's fill
        QCOMPARE(image.pixelColor(56, 5), QColor(Qt::green)); // column 1 paints after column 0
        QCOMPARE(image.pixelColor(75, 5), QColor(Qt::red));   // survives: nothing painted over it
        QCOMPARE(image.pixelColor(5, 22), QColor(Qt::blue));  // row 1 paints after row 0
        QCOMPARE(image.pixelColor(5, 20), QColor(Qt::red));   // the row line under the fill
        // Column 2 spans x 102 to 151, so x 152 is its right line, which must differ from both the
        // red fill and the cell at x 120.
        const QColor line = image.pixelColor(152, 5);
        QVERIFY(line != QColor(Qt::red) && line != image.pixelColor(120, 5));
    }

    // The handler paints every cell alike whatever its state; the grid washes the selected cells
    // and frames the current one over it, and without focus and selection adds nothing.
    void selectionAndCursorAreDrawnOverTheHandler() {
        QueryGrid g;
        g.grid.SetDefaultDrawing(false);
        g.grid.SetDefaultRowHeight(20);
        QVERIFY(g.Show());
        TGridDrawState row1State;
        g.grid.SetOnDrawColumnCell([&](TyornDBGrid&, QPainter& canvas, const QRect& rect, int, const TColumn&,
                                       TGridDrawState state) {
            // The fill colour depends on the painted row, (40 * row, 90, 0), so row 1 gets (40,
            // 90, 0).
            const int row = g.query.CurrentRecord();
            if (row == 1) row1State = state;
            canvas.fillRect(rect, QColor(40 * row, 90, 0));
        });
        const auto picture = [&] {
            QImage image(g.grid.viewport()->size(), QImage::Format_RGB32);
            g.grid.viewport()->render(&image);
            return image;
        };
        g.grid.clearFocus();
        QTRY_VERIFY(!g.grid.hasFocus());
        const QImage plain = picture();
        g.grid.setFocus();
        QTRY_VERIFY(g.grid.hasFocus());
        g.grid.selectRow(1);
        QCOMPARE(g.grid.currentIndex(), g.query.index(1, 0));
        const QImage selected = picture();
        QVERIFY(row1State.testFlag(gdSelected));
        const QPalette palette = g.grid.palette();
        // The cursor frame on row 1 has an outer pixel in HighlightedText and an inner one in
        // Shadow.
        QCOMPARE(selected.pixel(0, 21), palette.color(QPalette::HighlightedText).rgb()); // the frame, outside
        QCOMPARE(selected.pixel(1, 22), palette.color(QPalette::Shadow).rgb());          // and inside
        const QColor washed = selected.pixelColor(80, 30);
        QVERIFY(washed != plain.pixelColor(80, 30));
        QVERIFY(washed.blue() > 0); // the handler's colour (40, 90, 0) with the highlight over it
        QCOMPARE(selected.copy(0, 0, 300, 21), plain.copy(0, 0, 300, 21)); // row 0 as it was

        g.grid.clearSelection();
        g.grid.clearFocus();
        QTRY_VERIFY(!g.grid.hasFocus());
        // With no selection and no focus the picture matches the first one.
        QCOMPARE(picture(), plain);
    }

    // Any data set copies through its display texts; without a selection, the current cell.
    void copyFromAQuery() {
        QueryGrid g;
        QVERIFY(g.Show());
        g.grid.MoveCursorTo(g.query.index(2, 1));
        // With only a current cell, the copy holds that column's title and value: B of row 2 is 1.
        // A selected row copies all titles and values, tab-separated.
        g.grid.CopySelection(true);
        QCOMPARE(QGuiApplication::clipboard()->text(), "B\n1\n");
        g.grid.selectRow(1);
        g.grid.CopySelection(true);
        QCOMPARE(QGuiApplication::clipboard()->text(), "A\tB\tC\nc\t2\t1\n");
    }

    // At the end of both scroll ranges the top row and left column sit exactly at the viewport's
    // corner, and a resize keeps them there.
    void scrollingToTheEndKeepsTheTopLeftCellAtTheCorner() {
        QueryGrid g(50, {"A", "B", "C", "D", "E", "F"});
        for (int c = 0; c < 6; ++c)
            g.grid.SetColWidths(c, 70);
        QVERIFY(g.Show());
        g.grid.verticalScrollBar()->setValue(g.grid.verticalScrollBar()->maximum());
        g.grid.horizontalScrollBar()->setValue(g.grid.horizontalScrollBar()->maximum());
        QVERIFY(g.grid.TopRow() > 0);
        QVERIFY(g.grid.LeftCol() > 0);
        QCOMPARE(g.grid.rowViewportPosition(g.grid.TopRow()), 0);
        QCOMPARE(g.grid.columnViewportPosition(g.grid.LeftCol()), 0);
        g.grid.resize(250, 180); // a new layout keeps it so
        QCoreApplication::processEvents();
        QCOMPARE(g.grid.rowViewportPosition(g.grid.TopRow()), 0);
        QCOMPARE(g.grid.columnViewportPosition(g.grid.LeftCol()), 0);
    }

    // The measurement table: each handler call sees the painted row as the current record; while
    // controls are disabled nothing of the table is painted, and the resume shows it from the top.
    void measurementTableRowsReachTheHandler() {
        kiv::MeasurementTable table;
        table.LoadFromBytes(kiv::ByteBuffer("PT,P1\r\nCIR,C2\r\nPT,P3\r\nLN,L4\r\nPT,P5\r\n"));
        MeasurementTableModel model(table);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        DataSource source;
        source.SetDataSet(&model);
        TyornDBGrid grid;
        grid.SetDataSource(&source);
        grid.SetDefaultDrawing(false);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QStringList seen;
        grid.SetOnDrawColumnCell(
            [&](TyornDBGrid&, QPainter&, const QRect&, int dataCol, const TColumn& column, TGridDrawState) {
                // RowNo keeps the file's numbering, so the filtered rows show as 1, 3 and 5.
                if (dataCol == 2) seen << QString::number(model.CurrentRow()->RowNo()) + ":" + column.Text();
            });
        QImage image(grid.viewport()->size(), QImage::Format_RGB32);
        grid.viewport()->render(&image);
        QCOMPARE(seen, QStringList({"1:P1", "2:C2", "3:P3", "4:L4", "5:P5"}));

        seen.clear();
        // The filter is applied while controls are disabled; the paint in between shows no rows of
        // the table.
        model.DisableControls();
        table.SetFilter("PT");
        grid.viewport()->render(&image);
        QCOMPARE(seen, QStringList());
        model.EnableControls();
        grid.viewport()->render(&image);
        QCOMPARE(seen, QStringList({"1:P1", "3:P3", "5:P5"}));
    }

    // With no records the handler is never called, yet one blank row is painted: base colour
    // inside, its line at y 20 below the 20-pixel row. The black prefill shows any pixel left
    // unpainted.
    void emptyDataSetShowsOneBlankRow() {
        QueryGrid g(0);
        g.grid.SetDefaultDrawing(false);
        g.grid.SetDefaultRowHeight(20);
        QVERIFY(g.Show());
        int calls = 0;
        g.grid.SetOnDrawColumnCell(
            [&](TyornDBGrid&, QPainter&, const QRect&, int, const TColumn&, TGridDrawState) { ++calls; });
        QImage image(g.grid.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        g.grid.viewport()->render(&image);
        QCOMPARE(calls, 0);
        const QColor base = g.grid.palette().color(QPalette::Base);
        QCOMPARE(image.pixelColor(5, 5), base);
        QVERIFY(image.pixelColor(5, 20) != base); // the blank row's line
    }
};

QTEST_MAIN(TestYornDBGrid)
#include "tst_YornDBGrid.moc"
