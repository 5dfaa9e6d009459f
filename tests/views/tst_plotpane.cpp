// The plot pane offscreen: clicks, rectangles and the grid's selection, read from the drawing
// operations rather than from pixels.
#include "FileReplacement.h"
#include "PlotPane.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace kiv;

namespace {

MeasurementTable Loaded(const std::string& lines) {
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer("VER,3.0\na\nb\nc\nd\ne\nf\ng\nh\n" + lines));
    return table;
}

// Rows 10 .. 14 (table rows 9 .. 13): X and Z on a plain grid; row 12 is a circle.
const std::string Five = "PT,a,0,0,0\nPT,b,10,0,10\nCIR,c,5,0,5\nPT,d,2,0,8\nPT,e,8,0,2\n";

struct Pane {
    explicit Pane(const MeasurementTable& table) : pane(table) {
        pane.resize(700, 500);
        pane.SetColumns(3, {5}); // X against Z
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QObject::connect(&pane, &PlotPane::rowPicked, [this](size_t row) { picked.push_back(row); });
        QObject::connect(&pane, &PlotPane::rowsSelected, [this](const RowSelection& rows) { selected.push_back(rows); });
    }
    QPoint At(double x, double y) const {
        const PlotAxes& axes = pane.CurrentPlot().Axes();
        return QPoint(int(axes.PixelX(x)), int(axes.PixelY(y)));
    }
    std::vector<PlotMarker> Markers(int size) const {
        for (const PlotOp& op : pane.DrawnOps())
            if (op.kind == PlotOpKind::Markers && op.markerSize == size) return AllMarkers(op);
        return {};
    }
    PlotPane pane;
    std::vector<size_t> picked;
    std::vector<RowSelection> selected;
};

// `count` PT rows with X = Z = 0 .. count - 1 along a line.
std::string Line(size_t count, size_t from = 0) {
    std::string lines;
    for (size_t i = from; i < from + count; ++i)
        lines += "PT,p," + std::to_string(i) + ",0," + std::to_string(i) + "\n";
    return lines;
}

RowSelection Rows(std::initializer_list<size_t> rows) {
    RowSelection selection;
    for (size_t row : rows)
        selection.Add(row);
    return selection;
}

} // namespace

class TestPlotPane : public QObject {
    Q_OBJECT
  private slots:
    // A click on a point names its row; a click on nothing names none.
    void clickPicksRow() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        QWidget* canvas = p.pane.Canvas();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, p.At(5, 5));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, p.At(8, 2));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, p.At(5, 9));
        QCOMPARE(p.picked, (std::vector<size_t>{11, 13}));
        QTest::mouseMove(canvas, p.At(2, 8));
        QVERIFY(p.pane.HoverText().startsWith("ROWNO 13   TYPE PT   FEATNAME d   X 2   Z 8"));
    }

    // A dragged rectangle selects exactly the rows whose points lie inside, scattered or not.
    void rectangleSelectsRows() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        QWidget* canvas = p.pane.Canvas();
        const QPoint from = p.At(1, 9), to = p.At(9, 1);
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        QCOMPARE(p.selected.size(), size_t(1));
        QCOMPARE(p.selected[0], Rows({11, 12, 13}));
        QVERIFY(p.picked.empty());
    }

    // The grid's selection lights up its rows' points; the current row's point is framed.
    void selectionHighlighted() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        p.pane.ShowSelection(Rows({9, 13}), 11);
        const auto lit = p.Markers(5);
        QCOMPARE(lit.size(), size_t(2));
        QCOMPARE(QPoint(lit[0].x, lit[0].y), p.At(0, 0));
        QCOMPARE(QPoint(lit[1].x, lit[1].y), p.At(8, 2));
        const QPoint current = p.At(5, 5);
        int frames = 0;
        for (const PlotOp& op : p.pane.DrawnOps())
            if (op.kind == PlotOpKind::Frame && op.rect.Left == current.x() - 4 && op.rect.Top == current.y() - 4) ++frames;
        QCOMPARE(frames, 1);
        p.pane.ShowSelection({}, MeasurementTable::npos);
        QVERIFY(p.Markers(5).empty());
    }

    // A selection that comes while the pane is hidden is drawn when it is shown again.
    void selectionWhileHidden() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        p.pane.hide();
        p.pane.ShowSelection(Rows({9, 13}));
        p.pane.show();
        QTRY_COMPARE(p.Markers(5).size(), size_t(2));
    }

    // A click on the legend hides a type: its points go, and so do its picks.
    void legendHidesType() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        QCOMPARE(p.Markers(3).size(), size_t(5));
        const CellRect area = p.pane.CurrentPlot().Axes().Area();
        // The legend lists PT, then CIR.
        QTest::mouseClick(p.pane.Canvas(), Qt::LeftButton, {}, QPoint(area.Right + 20, area.Top + Plot::LegendLineHeight + 5));
        QVERIFY(p.pane.CurrentPlot().GroupHidden(3));
        QCOMPARE(p.Markers(3).size(), size_t(4));
        QTest::mouseClick(p.pane.Canvas(), Qt::LeftButton, {}, p.At(5, 5));
        QVERIFY(p.picked.empty());
    }

    // The wheel zooms at the pointer, Home fits everything again.
    void zoomAndFit() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        const AxisRange fitted = p.pane.CurrentPlot().Axes().X();
        const QPoint at = p.At(5, 5);
        QWheelEvent wheel(at, p.pane.Canvas()->mapToGlobal(at), {}, {0, 360}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.pane.Canvas(), &wheel);
        p.pane.DrawnOps();
        const AxisRange zoomed = p.pane.CurrentPlot().Axes().X();
        QVERIFY(zoomed.high - zoomed.low < (fitted.high - fitted.low) * 0.6);
        QVERIFY(zoomed.low < 5 && zoomed.high > 5);
        QCOMPARE(p.Markers(3).size(), size_t(1)); // only (5, 5) is still inside
        QTest::keyClick(p.pane.Canvas(), Qt::Key_Home);
        QCOMPARE(p.pane.CurrentPlot().Axes().X(), fitted);
    }

    // A reload and a growing report replot; skipped values are named.
    void reloadAndAppend() {
        MeasurementTable table = Loaded(Five + "PT,f,x,0,1\n");
        Pane p(table);
        QCOMPARE(p.pane.findChild<QLabel*>("PlotNote")->text(), QStringLiteral("10 values not numbers"));
        MeasurementTable grown = Loaded(Five + "PT,f,x,0,1\nPT,g,20,0,20\n");
        table.swap(grown);
        p.pane.AppendRows(15, 1); // after the nine header lines and six rows
        QCOMPARE(p.pane.CurrentPlot().Points().Size(), size_t(6));
        QVERIFY(p.pane.CurrentPlot().Axes().X().high > 20);
        table.SetFilter("CIR");
        p.pane.ReloadRows();
        QCOMPARE(p.pane.CurrentPlot().Points().Size(), size_t(1));
    }

    // A growing report adds only its new rows: their points are read and looked at for the view,
    // never the others again, and sorted alone into pixels while the view stays; the view fits
    // again only when a new point lies outside it, and never once the user has moved it.
    void appendWorksOnItsRowsOnly_data() {
        QTest::addColumn<std::string>("appended");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<bool>("refits");
        QTest::newRow("inside") << Line(3, 100) << false << false;
        QTest::newRow("outside") << Line(3, 5000) << false << true;
        QTest::newRow("outside, zoomed") << Line(3, 5000) << true << false;
    }
    void appendWorksOnItsRowsOnly() {
        QFETCH(std::string, appended);
        QFETCH(bool, zoomed);
        QFETCH(bool, refits);
        const std::string before = Line(1000);
        MeasurementTable table = Loaded(before);
        Pane p(table);
        if (zoomed) {
            const QPoint at = p.At(500, 500);
            QWheelEvent wheel(at, p.pane.Canvas()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(p.pane.Canvas(), &wheel);
        }
        QTRY_VERIFY(p.pane.Settled());
        const AxisRange x = p.pane.CurrentPlot().Axes().X(), y = p.pane.CurrentPlot().Axes().Y();
        const PlotPane::WorkCounts work = p.pane.Work();
        MeasurementTable grown = Loaded(before + appended);
        table.swap(grown);
        p.pane.AppendRows(1009, 3);
        QTRY_VERIFY(p.pane.Settled());
        QCOMPARE(p.pane.CurrentPlot().Points().Size(), size_t(1003));
        QCOMPARE(p.pane.Work().pointsFitted - work.pointsFitted, size_t(3));
        // A view fitted again puts every point in a new pixel.
        QCOMPARE(p.pane.Work().pointsSorted - work.pointsSorted, refits ? size_t(1003) : size_t(3));
        QCOMPARE(p.pane.CurrentPlot().Axes().X() != x || p.pane.CurrentPlot().Axes().Y() != y, refits);
        // The new points are where they are drawn: a pick there finds the last row.
        if (refits) {
            QTest::mouseClick(p.pane.Canvas(), Qt::LeftButton, {}, p.At(5002, 5002));
            QCOMPARE(p.picked, std::vector<size_t>{1011});
        }
    }

    // Moving the cursor with every row selected frames the current row's points without drawing
    // the selection again.
    void cursorMovesDrawNoSelection() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        RowSelection all;
        all.AddRange(0, 14);
        p.pane.ShowSelection(all, 9);
        QTRY_VERIFY(p.pane.Settled());
        QCOMPARE(p.Markers(5).size(), size_t(5));
        const size_t pictures = p.pane.Work().pictures;
        const std::vector<std::pair<size_t, QPoint>> moves = {{11, p.At(5, 5)}, {13, p.At(8, 2)}, {10, p.At(10, 10)}};
        for (const auto& [row, at] : moves) {
            p.pane.ShowSelection(all, row);
            std::vector<QPoint> frames;
            for (const PlotOp& op : p.pane.DrawnOps())
                if (op.kind == PlotOpKind::Frame && op.rect.Right - op.rect.Left == 9)
                    frames.push_back(QPoint(op.rect.Left + 4, op.rect.Top + 4));
            QCOMPARE(frames, std::vector<QPoint>{at});
        }
        QCOMPARE(p.pane.Work().pictures, pictures);
        QCOMPARE(p.Markers(5).size(), size_t(5));
    }

    // More points than a picture made at once: the rows are read a step a turn of the event loop,
    // the pictures made on the pane's thread, and the last one shows every point.
    void readsInStepsAndShowsTheLastPicture() {
        const size_t count = PlotPane::SynchronousLimit + 50'000;
        const MeasurementTable table = Loaded(Line(count));
        Pane p(table);
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), 30000);
        // Read again: the picture of so many is not made on the window's thread.
        p.pane.ReloadRows();
        QVERIFY(!p.pane.Settled());
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), 30000);
        QCOMPARE(p.pane.CurrentPlot().Points().Size(), count);
        QCOMPARE(p.pane.CurrentPlot().Bins().BinnedCount(), count);
        QCOMPARE(p.pane.CurrentPlot().Axes().X(), FitRange(0, double(count - 1)));
        QTest::mouseClick(p.pane.Canvas(), Qt::LeftButton, {}, p.At(double(count - 1), double(count - 1)));
        QCOMPARE(p.picked, std::vector<size_t>{count + 8});
    }

    void savePicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("png") << "p.png" << QByteArray("\x89PNG");
        QTest::newRow("svg") << "p.svg" << QByteArray("<?xml");
        QTest::newRow("pdf") << "p.pdf" << QByteArray("%PDF");
    }
    void savePicture() {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        QTemporaryDir dir;
        p.pane.SavePicture(dir.filePath(name).toStdString());
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(start.size()).startsWith(start));
        QVERIFY_THROWS_EXCEPTION(WriteError, p.pane.SavePicture(dir.filePath("missing/" + name).toStdString()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }
};

QTEST_MAIN(TestPlotPane)
#include "tst_plotpane.moc"
