// The part view pane offscreen: buttons, clicks, rectangles, orbit, pan, zoom and the grid's
// selection, read from the drawing operations and the shown picture rather than from pixels.
#include "FileReplacement.h"
#include "PartPane.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace kiv;

namespace {

MeasurementTable Loaded(const std::string& lines) {
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer("VER,3.0\na\nb\nc\nd\ne\nf\ng\nh\n" + lines));
    return table;
}

// Rows 10 .. 14 (table rows 9 .. 13), apart from above; row 12 is a circle, row 13 a tolerance.
const std::string Five = "PT,a,0,0,0\nPT,b,10,0,5\nCIR,c,5,5,0,0,0,1\nTOL,t,1,1,1\nPT,d,10,10,10\n";

// `count` points in a flat grid a thousand wide, one row each.
std::string FlatGrid(size_t count) {
    std::string lines;
    lines.reserve(count * 24);
    for (size_t i = 0; i < count; ++i)
        lines += "PT,p," + std::to_string(i % 1000) + "," + std::to_string(i / 1000) + ",0\n";
    return lines;
}

constexpr Color SelectionColor = PlotSelectionColor;

// Generous: under ThreadSanitizer on a busy machine, many features take seconds to read and draw.
constexpr int SettleMs = 60000;

struct Pane {
    explicit Pane(const MeasurementTable& table) : pane(table) {
        pane.resize(700, 500);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.ReloadRows();
        QTRY_VERIFY_WITH_TIMEOUT(pane.Settled(), SettleMs);
        QObject::connect(&pane, &PartPane::rowPicked, [this](size_t row) { picked.push_back(row); });
        QObject::connect(&pane, &PartPane::rowsSelected, [this](const RowSelection& rows) { selected.push_back(rows); });
    }
    void Press(const char* name) {
        auto* button = pane.findChild<QToolButton*>(name);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(pane.Settled(), SettleMs);
    }
    // Where feature `point` (in row order) is drawn now.
    QPoint At(size_t point) const {
        return QPoint(int(pane.ShownFrame()->ScreenX(point)), int(pane.ShownFrame()->ScreenY(point)));
    }
    PartPane pane;
    std::vector<size_t> picked;
    std::vector<RowSelection> selected;
};

} // namespace

class TestPartPane : public QObject {
    Q_OBJECT
  private slots:
    // A long description of the feature under the pointer is cut at the pane's edge: it never
    // widens the pane, and with it the window.
    void longHoverLineKeepsThePaneWidth() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        auto* hover = p.pane.findChild<QLabel*>(QStringLiteral("PartHover"));
        QVERIFY(hover);
        const int width = p.pane.minimumSizeHint().width();
        hover->setText(QString(400, QLatin1Char('W')));
        QCOMPARE(p.pane.minimumSizeHint().width(), width);
    }

    // Fitted in iso at first; each button a standard view, fitted, with its name drawn.
    void buttonsSetViews() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        QCOMPARE(p.pane.ShownFrame()->Count(), size_t(4)); // not the tolerance
        p.Press("PartTop");
        QCOMPARE(p.pane.Camera().Elevation(), 90.0);
        // X right, Y up: b right of a, on its level; d above b.
        QCOMPARE(p.At(1).y(), p.At(0).y());
        QVERIFY(p.At(1).x() > p.At(0).x());
        QVERIFY(p.At(3).y() < p.At(1).y());
        bool named = false;
        for (const PlotOp& op : p.pane.DrawnOps())
            named = named || (op.kind == PlotOpKind::Text && op.text == "Top");
        QVERIFY(named);
        p.Press("PartSide");
        QCOMPARE(p.pane.Camera().Azimuth(), 90.0);
        QCOMPARE(p.At(0).x(), p.At(1).x()); // a and b differ only in X and Z
        QVERIFY(p.At(1).y() < p.At(0).y());
    }

    // A click on a feature names its row and the hover line describes it; a drag is no click.
    void clickPicksRow() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        p.Press("PartTop");
        QWidget* canvas = p.pane.Canvas();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, p.At(2) + QPoint(1, -1));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, p.At(3));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, (p.At(0) + p.At(2)) / 2);
        QCOMPARE(p.picked, (std::vector<size_t>{11, 13}));
        QTest::mouseMove(canvas, p.At(2));
        QCOMPARE(p.pane.HoverText(), QStringLiteral("ROWNO 12   TYPE CIR   FEATNAME c   X 5   Y 5   Z 0"));
    }

    // The hover line adds the feature's size, VAR1 and VAR2, where the row has them.
    void hoverNamesSize_data() {
        QTest::addColumn<int>("point");
        QTest::addColumn<QString>("line");
        QTest::newRow("both") << 0
                              << "ROWNO 10   TYPE CYL   FEATNAME k   X 0   Y 0   Z 0   VAR1 20   VAR2 40";
        QTest::newRow("VAR1 only") << 1 << "ROWNO 11   TYPE CIR   FEATNAME c   X 10   Y 10   Z 0   VAR1 52";
        QTest::newRow("VAR2 only") << 2 << "ROWNO 12   TYPE PT   FEATNAME p   X 10   Y 0   Z 0   VAR2 0.02";
        QTest::newRow("neither") << 3 << "ROWNO 13   TYPE PT   FEATNAME q   X 0   Y 10   Z 0";
    }
    void hoverNamesSize() {
        QFETCH(int, point);
        QFETCH(QString, line);
        const MeasurementTable table = Loaded(
            "CYL,k,0,0,0,0,0,1,,20,40\nCIR,c,10,10,0,0,0,1,,52\nPT,p,10,0,0,0,0,1,,,0.02\nPT,q,0,10,0\n");
        Pane p(table);
        p.Press("PartTop");
        QTest::mouseMove(p.pane.Canvas(), p.At(size_t(point)));
        QCOMPARE(p.pane.HoverText(), line);
    }

    // Ctrl and a dragged rectangle select exactly the rows of the features inside it.
    void rectangleSelectsRows() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        p.Press("PartTop");
        QWidget* canvas = p.pane.Canvas();
        const QPoint from = p.At(0) + QPoint(-5, 5), to = p.At(2) + QPoint(5, -5);
        QTest::mousePress(canvas, Qt::LeftButton, Qt::ControlModifier, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ControlModifier, to);
        QCOMPARE(p.selected.size(), size_t(1));
        QCOMPARE(p.selected[0], RowSelection::FromSortedRows({9, 11}));
        QVERIFY(p.picked.empty());
    }

    // A plain drag turns the part about its centre; Shift-drag moves it; neither picks.
    void dragOrbitsAndPans() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        p.Press("PartFront");
        QWidget* canvas = p.pane.Canvas();
        const QPoint from(200, 200);
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, from + QPoint(20, 0));
        QTest::mouseMove(canvas, from + QPoint(60, 40));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(60, 40));
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), SettleMs);
        QCOMPARE(p.pane.Camera().Azimuth(), -30.0);
        QCOMPARE(p.pane.Camera().Elevation(), 20.0);
        const QPoint before = p.At(0);
        QTest::mousePress(canvas, Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseMove(canvas, from + QPoint(10, 0));
        QTest::mouseMove(canvas, from + QPoint(30, 15));
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ShiftModifier, from + QPoint(30, 15));
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), SettleMs);
        QCOMPARE(p.pane.Camera().Azimuth(), -30.0);
        QVERIFY((p.At(0) - before - QPoint(30, 15)).manhattanLength() <= 2);
        QVERIFY(p.picked.empty());
    }

    // The wheel zooms about the pointer: the feature under it stays put, the others spread.
    void wheelZoomsAtPointer() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        p.Press("PartTop");
        const double scale = p.pane.Camera().Scale();
        const QPointF at(p.pane.ShownFrame()->ScreenX(2), p.pane.ShownFrame()->ScreenY(2));
        QWheelEvent wheel(at, p.pane.Canvas()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.pane.Canvas(), &wheel);
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), SettleMs);
        QCOMPARE(p.pane.Camera().Scale(), scale * 1.25);
        QVERIFY(std::abs(p.pane.ShownFrame()->ScreenX(2) - at.x()) < 1e-6);
        QVERIFY(std::abs(p.pane.ShownFrame()->ScreenY(2) - at.y()) < 1e-6);
        // Home fits again.
        p.pane.FitAll();
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), SettleMs);
        QCOMPARE(p.pane.Camera().Scale(), scale);
    }

    // The grid's selection in the selection colour; the current feature larger, in that colour.
    void showsSelectionAndCurrent() {
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        p.Press("PartTop");
        p.pane.ShowSelection(RowSelection::FromSortedRows({9, 10}), 13);
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), SettleMs);
        std::vector<QPoint> selected, current;
        for (const PlotOp& op : p.pane.DrawnOps())
            if (op.kind == PlotOpKind::Markers)
                for (const PlotMarker& m : op.markers)
                    if (m.color == SelectionColor) (op.markerSize > Plot::MarkerSize ? current : selected).push_back({m.x, m.y});
        QCOMPARE(selected, (std::vector<QPoint>{p.At(0), p.At(1)}));
        QCOMPARE(current, (std::vector<QPoint>{p.At(3)}));
        p.pane.ShowSelection({}, MeasurementTable::npos);
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), SettleMs);
        for (const PlotOp& op : p.pane.DrawnOps())
            for (const PlotMarker& m : op.markers)
                QVERIFY(m.color != SelectionColor);
    }

    // A filter shows fewer rows; the view follows on reload.
    void followsFilterAndReload() {
        MeasurementTable table = Loaded(Five);
        Pane p(table);
        table.SetFilter("PT");
        p.pane.ReloadRows();
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), SettleMs);
        QCOMPARE(p.pane.ShownFrame()->Count(), size_t(3));
    }

    // Past the limit the pictures are made on another thread, the rows read in slices; every row
    // arrives and a pick still names the right one.
    void manyFeaturesOffTheWindowThread() {
        const size_t count = PartPane::SynchronousLimit + 2'500;
        const MeasurementTable table = Loaded(FlatGrid(count));
        Pane p(table);
        QCOMPARE(p.pane.ShownFrame()->Count(), count);
        p.Press("PartTop");
        QVERIFY(p.pane.ShownFrame()->Dense());
        QTest::mouseClick(p.pane.Canvas(), Qt::LeftButton, {}, p.At(count - 1));
        QCOMPARE(p.picked.size(), size_t(1));
        QCOMPARE(p.picked[0], count - 1 + 9);
    }

    // Past the limit a rectangle's rows are worked out on another thread and arrive later; a newer
    // rectangle drops an older one not yet arrived, and so does a reload.
    void manyFeaturesRectangleOffTheWindowThread() {
        const size_t count = PartPane::SynchronousLimit + 2'500;
        const MeasurementTable table = Loaded(FlatGrid(count));
        Pane p(table);
        p.Press("PartTop");
        const CellRect area = p.pane.ShownFrame()->Camera().Area();
        const QPoint last = p.At(count - 1);
        const CellRect corner{last.x(), last.y(), last.x() + 1, last.y() + 1};
        const RowSelection expected = p.pane.ShownFrame()->RowsIn(corner);
        QVERIFY(expected.Contains(count - 1 + 9));

        p.pane.SelectRectangle(area);
        p.pane.SelectRectangle(corner);
        QVERIFY(!p.pane.Settled());
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), SettleMs);
        QCOMPARE(p.selected.size(), size_t(1));
        QCOMPARE(p.selected[0], expected);

        p.pane.SelectRectangle(area);
        p.pane.ReloadRows();
        QTRY_VERIFY_WITH_TIMEOUT(p.pane.Settled(), SettleMs);
        QCOMPARE(p.selected.size(), size_t(1));
    }

    void savesPictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("png") << "p.png" << QByteArray("\x89PNG");
        QTest::newRow("svg") << "p.svg" << QByteArray("<?xml");
        QTest::newRow("pdf") << "p.pdf" << QByteArray("%PDF");
    }
    void savesPictures() {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        const MeasurementTable table = Loaded(Five);
        Pane p(table);
        QTemporaryDir dir;
        p.pane.SavePicture(dir.filePath(name).toStdString());
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(start.size()).startsWith(start));
        try {
            p.pane.SavePicture(dir.filePath("none/p.png").toStdString());
            QFAIL("a picture in a missing folder was written");
        } catch (const WriteError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Bild " + dir.filePath("none/p.png") +
                                                      " kann nicht geschrieben werden. Das System kann den "
                                                      "angegebenen Pfad nicht finden.");
        }
    }
};

QTEST_MAIN(TestPartPane)
#include "tst_partpane.moc"
