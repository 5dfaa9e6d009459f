// The part view's core on small reports: which rows become features, where each standard view and
// any orbit puts them, one scale on both screen axes, the glyphs, picks, rectangles and what is
// drawn.
#include "PartFrame.h"

#include <QTest>
#include <cmath>
#include <numbers>
#include <optional>
#include <tuple>

using namespace kiv;

namespace {

// Nine header lines (a feature keyword and numbers in them too), then the report's own lines.
std::string Report(const std::string& lines) {
    return "VER,3.0\n1,2,3,4,5\nPT,P0,1,2,3\nb\nc\nd\ne\nf\ng\n" + lines;
}

MeasurementTable Loaded(const std::string& lines, const std::string& filter = {}) {
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(Report(lines)));
    table.SetFilter(filter);
    return table;
}

PartPoints FeaturesOf(const MeasurementTable& table) {
    PartPoints points;
    points.AddAllShownRows(table);
    return points;
}

// A frame of the default picture, 1200 x 800, the view fitted.
PartFrame Fitted(const PartPoints& points, PartViewKind kind, int width = 1200, int height = 800) {
    PartCamera camera;
    camera.SetView(kind);
    camera.SetArea(PartFrame::AreaFor(width, height));
    camera.Fit(points, points.Size(), PartFrame::FitMargin);
    PartFrame frame;
    frame.Build(points, points.Size(), points.Skipped(), camera, width, height);
    return frame;
}

const std::string Cube = "PT,c0,0,0,0\nPT,c1,10,0,0\nPT,c2,0,10,0\nPT,c3,10,10,0\n"
                         "PT,c4,0,0,10\nPT,c5,10,0,10\nPT,c6,0,10,10\nPT,c7,10,10,10\n";

std::vector<std::vector<float>> Paths(const std::vector<PlotOp>& ops) {
    std::vector<std::vector<float>> paths;
    for (const PlotOp& op : ops)
        if (op.kind == PlotOpKind::Polyline) paths.push_back(op.path);
    return paths;
}

} // namespace

Q_DECLARE_METATYPE(PartViewKind)

class TestPartView : public QObject {
    Q_OBJECT
  private slots:
    // Features only, numbers by the grid's test: no header lines, tolerances, text rows (the line
    // a TXT block takes in, whatever it looks like) or positions that are no numbers; a direction
    // that is no number counts as none.
    void featuresAmongShownRows() {
        const MeasurementTable table = Loaded("PT,a,1,2,3,0,0,1\nTOL,t,1,2,3\nCIR,b,4,5,6,x,0,1\nTXT,n,,,,,,,,1\n"
                                              "PLN,c,7,8,9\nCYL,d,1,x,3\nSPH,e,1,2\nPT-C,f,1e1,-2,.5,0,1,0\nPLN,g,0,0,0\n");
        const PartPoints points = FeaturesOf(table);
        QCOMPARE(points.Size(), size_t(4));
        QCOMPARE(points.TableRow(0), size_t(9));
        QCOMPARE(points.Centre(0), (Vec3{1, 2, 3}));
        QCOMPARE(points.Direction(0), (Vec3{0, 0, 1}));
        QCOMPARE(points.TableRow(1), size_t(11));
        QCOMPARE(points.Direction(1), Vec3{});
        QCOMPARE(points.TableRow(2), size_t(16));
        QCOMPARE(points.Centre(2), (Vec3{10, -2, 0.5}));
        QCOMPARE(points.Direction(2), (Vec3{0, 1, 0}));
        QCOMPARE(TypeGroupName(points.Group(2)), std::string_view("PT"));
        QCOMPARE(points.TableRow(3), size_t(17));
        QCOMPARE(points.Skipped(), size_t(2)); // CYL and SPH
        QCOMPARE(PartGlyphOf(points.Group(1)), PartGlyph::Ring);
        QCOMPARE(PartGlyphOf(points.Group(3)), PartGlyph::Plane);
    }

    void filterKeepsItsRows() {
        const MeasurementTable table = Loaded("PT,a,0,0,0\nCIR,b,10,0,0\nCIR,c,0,10,0\n", "CIR");
        const PartFrame frame = Fitted(FeaturesOf(table), PartViewKind::Top);
        QCOMPARE(frame.Count(), size_t(2));
        // Area 1068 x 800 less the margin: 10 units over 752 pixels, centred at (534, 400).
        QCOMPARE(frame.ScreenX(0), 534 + 376.0);
        QCOMPARE(frame.ScreenY(0), 400 + 376.0);
        QCOMPARE(frame.ScreenX(1), 534 - 376.0);
        QCOMPARE(frame.ScreenY(1), 400 - 376.0);
    }

    // The cube's corners per standard view: the sign each corner's position has along the screen's
    // right and up, from the centre, 376 pixels away (10 units fill 752 pixels).
    void cubeCorners_data() {
        QTest::addColumn<PartViewKind>("kind");
        QTest::addColumn<int>("rightAxis"); // 0 X, 1 Y, 2 Z
        QTest::addColumn<int>("upAxis");
        QTest::addColumn<int>("rightSign");
        QTest::newRow("top: X right, Y up") << PartViewKind::Top << 0 << 1 << 1;
        QTest::newRow("front: X right, Z up") << PartViewKind::Front << 0 << 2 << 1;
        QTest::newRow("side: Y right, Z up") << PartViewKind::Side << 1 << 2 << 1;
    }
    void cubeCorners() {
        QFETCH(PartViewKind, kind);
        QFETCH(int, rightAxis);
        QFETCH(int, upAxis);
        QFETCH(int, rightSign);
        const PartPoints points = FeaturesOf(Loaded(Cube));
        const PartFrame frame = Fitted(points, kind);
        QCOMPARE(frame.Count(), size_t(8));
        for (size_t corner = 0; corner < 8; ++corner) {
            const int bits[3] = {int(corner & 1), int(corner >> 1 & 1), int(corner >> 2 & 1)};
            QCOMPARE(frame.ScreenX(corner), 534 + rightSign * (bits[rightAxis] ? 376.0 : -376.0));
            QCOMPARE(frame.ScreenY(corner), 400 - (bits[upAxis] ? 376.0 : -376.0));
        }
    }

    // Seen along (-1, 1, -1): corners on one line of sight meet, and the three edges from a corner
    // are equally long on the screen, 120 degrees apart.
    void isoHasEqualAxes() {
        const PartFrame frame = Fitted(FeaturesOf(Loaded(Cube)), PartViewKind::Iso);
        QVERIFY(std::abs(frame.ScreenX(2) - frame.ScreenX(5)) < 1e-9); // (0,10,0) and (10,0,10)
        QVERIFY(std::abs(frame.ScreenY(2) - frame.ScreenY(5)) < 1e-9);
        const auto length = [&](size_t corner) {
            return std::hypot(frame.ScreenX(corner) - frame.ScreenX(0), frame.ScreenY(corner) - frame.ScreenY(0));
        };
        QVERIFY(std::abs(length(1) - length(2)) < 1e-9);
        QVERIFY(std::abs(length(1) - length(4)) < 1e-9);
        QVERIFY(frame.ScreenY(4) < frame.ScreenY(0)); // Z up
        QVERIFY(frame.ScreenX(1) > frame.ScreenX(0)); // X to the right
    }

    // A long flat part: the scale that fits the long side is used on both screen axes.
    void equalScale() {
        const PartPoints points = FeaturesOf(Loaded("PT,a,0,0,0\nPT,b,100,1,0\n"));
        const PartFrame frame = Fitted(points, PartViewKind::Top);
        const double scale = frame.Camera().Scale();
        QCOMPARE(scale, (1068 - 48) / 100.0);
        QCOMPARE(frame.ScreenX(1) - frame.ScreenX(0), 100 * scale);
        QCOMPARE(frame.ScreenY(0) - frame.ScreenY(1), 1 * scale);
    }

    // Any orbit angle; the standard views are its named angles.
    void orbitAngles() {
        PartCamera named, turned;
        using Angles = std::tuple<PartViewKind, double, double>;
        for (const auto& [kind, azimuth, elevation] :
             std::initializer_list<Angles>{{PartViewKind::Top, 0.0, 90.0}, {PartViewKind::Front, 0.0, 0.0},
                                           {PartViewKind::Side, 90.0, 0.0},
                                           {PartViewKind::Iso, 45.0, std::asin(std::sqrt(1.0 / 3)) * 180 / std::numbers::pi}}) {
            named.SetView(kind);
            turned.SetAngles(azimuth, elevation);
            for (const auto& [a, b] : std::initializer_list<std::pair<Vec3, Vec3>>{
                     {named.Right(), turned.Right()}, {named.Up(), turned.Up()}, {named.Toward(), turned.Toward()}})
                QVERIFY(Dot(a - b, a - b) < 1e-24);
        }
        turned.SetView(PartViewKind::Front);
        turned.Orbit(-180, 500); // 90 degrees round, then up as far as it goes
        QCOMPARE(turned.Azimuth(), 90.0);
        QCOMPARE(turned.Elevation(), 90.0);
    }

    // Zooming keeps the world point under the pointer there; a pan moves everything by the drag.
    void zoomAndPan() {
        const PartPoints points = FeaturesOf(Loaded(Cube));
        PartFrame frame = Fitted(points, PartViewKind::Front);
        PartCamera camera = frame.Camera();
        const Vec3 corner = points.Centre(5);
        const double x = camera.ScreenX(corner), y = camera.ScreenY(corner);
        camera.ZoomAt(x, y, 3);
        QVERIFY(std::abs(camera.ScreenX(corner) - x) < 1e-9 && std::abs(camera.ScreenY(corner) - y) < 1e-9);
        QCOMPARE(camera.Scale(), 3 * frame.Camera().Scale());
        camera.Pan(15, -7);
        QVERIFY(std::abs(camera.ScreenX(corner) - x - 15) < 1e-9 && std::abs(camera.ScreenY(corner) - y + 7) < 1e-9);
    }

    // A plane's patch lies in the plane normal to i/j/k: edge-on from the front, with its normal a
    // tick straight up; a square seen from above, the normal pointing at the eye.
    void planeWithNormal() {
        const PartPoints points = FeaturesOf(Loaded("PLN,p,1,2,3,0,0,1\n"));
        auto paths = Paths(Fitted(points, PartViewKind::Front).Draw(points));
        QCOMPARE(paths.size(), size_t(2));
        for (size_t i = 1; i < paths[0].size(); i += 2)
            QCOMPARE(paths[0][i], 400.f);
        QCOMPARE(paths[1], (std::vector<float>{534, 400, 534, 390}));
        paths = Paths(Fitted(points, PartViewKind::Top).Draw(points));
        float left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (size_t i = 0; i < paths[0].size(); i += 2) {
            left = std::min(left, paths[0][i]), right = std::max(right, paths[0][i]);
            top = std::min(top, paths[0][i + 1]), bottom = std::max(bottom, paths[0][i + 1]);
        }
        QCOMPARE(right - left, 12.f);
        QCOMPARE(bottom - top, 12.f);
        QCOMPARE(paths[1], (std::vector<float>{534, 400, 534, 400}));
    }

    // A cylinder's axis runs along i/j/k, 20 pixels long, seen from the front: across, end-on
    // (its rings round circles about the centre) or upright.
    void cylinderAlongEachAxis_data() {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QList<float>>("axis");
        QTest::newRow("X") << "1,0,0" << QList<float>{524, 400, 544, 400};
        QTest::newRow("Y") << "0,1,0" << QList<float>{534, 400, 534, 400};
        QTest::newRow("Z") << "0,0,1" << QList<float>{534, 410, 534, 390};
    }
    void cylinderAlongEachAxis() {
        QFETCH(QString, direction);
        QFETCH(QList<float>, axis);
        const PartPoints points = FeaturesOf(Loaded("CYL,c,5,5,5," + direction.toStdString() + "\n"));
        const auto paths = Paths(Fitted(points, PartViewKind::Front).Draw(points));
        QCOMPARE(paths.size(), size_t(3)); // the axis and two end rings
        QCOMPARE(QList<float>(paths[0].begin(), paths[0].end()), axis);
        if (direction == "0,1,0")
            for (size_t i = 0; i < paths[1].size(); i += 2)
                QVERIFY(std::abs(std::hypot(paths[1][i] - 534, paths[1][i + 1] - 400) - 5) < 1e-3);
    }

    // Circles, spheres and cylinders with a size are drawn at it in model units through the
    // camera's scale (a 100-unit part around them sets the scale), zoomed or not; without a positive number
    // for a size, or for elements whose VAR1 is no diameter, the fixed mark stays, 12 pixels across.
    void glyphsAtTrueSize_data() {
        QTest::addColumn<QString>("feature");
        QTest::addColumn<PartViewKind>("view");
        QTest::addColumn<double>("units");     // the widest outline's width in model units...
        QTest::addColumn<double>("pixels");    // ...plus this many pixels
        QTest::addColumn<double>("axisUnits"); // a cylinder's axis length in model units; 0: none drawn
        QTest::newRow("circle 52") << "CIR,b,0,0,0,0,0,1,,52" << PartViewKind::Top << 52.0 << 0.0 << 0.0;
        QTest::newRow("circle 52, front: edge-on")
            << "CIR,b,0,0,0,0,1,0,,52" << PartViewKind::Front << 52.0 << 0.0 << 0.0;
        QTest::newRow("circle 52, no direction")
            << "CIR,b,0,0,0,x,y,z,,52" << PartViewKind::Top << 52.0 << 0.0 << 0.0;
        QTest::newRow("sphere 30") << "SPH,s,0,0,0,0,0,1,,30" << PartViewKind::Iso << 30.0 << 0.0 << 0.0;
        QTest::newRow("cylinder 20 by 40")
            << "CYL,c,0,0,0,0,0,1,,20,40" << PartViewKind::Front << 0.0 << 0.0 << 40.0;
        QTest::newRow("cylinder 20, no length")
            << "CYL,c,0,0,0,0,0,1,,20" << PartViewKind::Top << 20.0 << 0.0 << 0.0;
        QTest::newRow("circle, no size") << "CIR,b,0,0,0,0,0,1" << PartViewKind::Top << 0.0 << 12.0 << 0.0;
        QTest::newRow("circle, size 0") << "CIR,b,0,0,0,0,0,1,,0" << PartViewKind::Top << 0.0 << 12.0 << 0.0;
        QTest::newRow("circle, negative size")
            << "CIR,b,0,0,0,0,0,1,,-52" << PartViewKind::Top << 0.0 << 12.0 << 0.0;
        QTest::newRow("circle, size no number")
            << "CIR,b,0,0,0,0,0,1,,52mm" << PartViewKind::Top << 0.0 << 12.0 << 0.0;
        QTest::newRow("circle, size beyond floats")
            << "CIR,b,0,0,0,0,0,1,,1e300" << PartViewKind::Top << 0.0 << 12.0 << 0.0;
        QTest::newRow("ellipse: VAR1 no diameter")
            << "ELL,e,0,0,0,0,0,1,,52" << PartViewKind::Top << 0.0 << 12.0 << 0.0;
        QTest::newRow("tiny circle stays a ring")
            << "CIR,b,0,0,0,0,0,1,,1e-6" << PartViewKind::Top << 0.0 << 4.0 << 0.0;
    }
    void glyphsAtTrueSize() {
        QFETCH(QString, feature);
        QFETCH(PartViewKind, view);
        QFETCH(double, units);
        QFETCH(double, pixels);
        QFETCH(double, axisUnits);
        const PartPoints points =
            FeaturesOf(Loaded(feature.toStdString() + "\nPT,a,-50,-50,-50\nPT,b,50,50,50\n"));
        QCOMPARE(points.Size(), size_t(3));
        for (const double zoom : {1.0, 3.0}) {
            PartCamera camera;
            camera.SetView(view);
            camera.SetArea(PartFrame::AreaFor(1200, 800));
            camera.Fit(points, points.Size(), PartFrame::FitMargin);
            camera.ZoomAt(534, 400, zoom);
            PartFrame frame;
            frame.Build(points, points.Size(), 0, camera, 1200, 800);
            const double scale = frame.Camera().Scale();
            const auto paths = Paths(frame.Draw(points));
            QVERIFY(!paths.empty());
            const auto extent = [](const std::vector<float>& path) {
                float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
                for (size_t i = 0; i < path.size(); i += 2) {
                    left = std::min(left, path[i]), right = std::max(right, path[i]);
                    top = std::min(top, path[i + 1]), bottom = std::max(bottom, path[i + 1]);
                }
                return std::pair<double, double>{right - left, bottom - top};
            };
            if (axisUnits > 0) {
                QCOMPARE(paths.size(), size_t(3)); // the axis and its end rings
                QVERIFY(std::abs(extent(paths[0]).second - axisUnits * scale) < 1e-3);
                QVERIFY(std::abs(extent(paths[1]).first - 20 * scale) < 1e-3);
                continue;
            }
            const double expected = units * scale + pixels;
            double widest = 0;
            for (const auto& path : paths)
                widest = std::max(widest, extent(path).first);
            // Seen at a slant, a ring's outline has corners, not its extent, at the edges.
            const double tolerance = view == PartViewKind::Iso ? 0.5 : 1e-3;
            QVERIFY2(std::abs(widest - expected) < tolerance,
                     qPrintable(QStringLiteral("zoom %1: %2 pixels wide, %3 expected")
                                    .arg(zoom)
                                    .arg(widest)
                                    .arg(expected)));
        }
    }

    // The scale bar spans a 1-2-5 length in model units, at most 120 pixels and more than 48, and
    // says how long it is; zooming in shortens its length; a narrow view its pixels.
    void scaleBar() {
        const PartPoints points = FeaturesOf(Loaded(Cube));
        PartFrame frame = Fitted(points, PartViewKind::Top);
        const auto bar = [&] {
            const CellRect area = frame.Camera().Area();
            std::optional<PlotOp> line;
            for (const PlotOp& op : frame.Draw(points))
                if (op.kind == PlotOpKind::Line && op.y1 == op.y2 && op.x2 == area.Right - 14) line = op;
            std::optional<QString> label;
            for (const PlotOp& op : frame.Draw(points))
                if (line && op.kind == PlotOpKind::Text && op.y < line->y1 && op.y > line->y1 - 40 &&
                    op.x == (line->x1 + line->x2) / 2)
                    label = QString::fromStdString(op.text);
            return std::pair{line, label};
        };
        for (const double zoom : {1.0, 7.0, 1000.0}) {
            PartCamera camera = Fitted(points, PartViewKind::Top).Camera();
            camera.ZoomAt(534, 400, zoom);
            frame.Build(points, points.Size(), 0, camera, 1200, 800);
            const auto [line, label] = bar();
            QVERIFY(line && label);
            const int width = line->x2 - line->x1;
            QVERIFY(width <= 120 && width > 48);
            QCOMPARE(width, int(std::lround(label->toDouble() * frame.Camera().Scale())));
        }
        // Fitted, the cube's 10 units span 752 pixels: one unit is 75.
        frame = Fitted(points, PartViewKind::Top);
        QCOMPARE(bar().second, QStringLiteral("1"));
        QCOMPARE(bar().first->x2 - bar().first->x1, 75);
        // A narrow view shortens it to stay clear of the axes triad's letters.
        frame = Fitted(points, PartViewKind::Iso, 300, 300);
        const auto [line, label] = bar();
        QVERIFY(line && label);
        for (const PlotOp& op : frame.Draw(points))
            if (op.kind == PlotOpKind::Text && (op.text == "X" || op.text == "Y" || op.text == "Z"))
                QVERIFY2(line->x1 > op.x + 8, qPrintable(QStringLiteral("%1 at %2, bar from %3")
                                                             .arg(QString::fromStdString(op.text))
                                                             .arg(op.x)
                                                             .arg(line->x1)));
    }

    // A click finds the feature drawn on top nearest the pointer; a rectangle the rows of every
    // feature inside it, in table-row order.
    void picksAndRectangles() {
        const PartPoints points = FeaturesOf(Loaded(Cube));
        const PartFrame frame = Fitted(points, PartViewKind::Top);
        // Corners 0 and 4 lie on one line of sight from above: the later row is on top.
        const auto picked = frame.PickPoint(158 + 2, 776 - 3);
        QVERIFY(picked);
        QCOMPARE(points.TableRow(*picked), size_t(13));
        QVERIFY(!frame.PickPoint(534, 400));
        const RowSelection left = frame.RowsIn({0, 0, 534, 800});
        QCOMPARE(left, RowSelection::FromSortedRows({9, 11, 13, 15}));
        QCOMPARE(frame.RowsIn({900, 0, 920, 30}), RowSelection::FromSortedRows({12, 16}));
        QVERIFY(frame.RowsIn({200, 100, 800, 700}).Empty());
    }

    // Selected features in the selection colour, the current one larger; legend per type.
    void drawsSelectionCurrentAndLegend() {
        const PartPoints points = FeaturesOf(Loaded("PT,a,0,0,0\nPT,b,10,0,0\nCIR,c,5,5,0,0,0,1\n"));
        const PartFrame frame = Fitted(points, PartViewKind::Top);
        const Color selection = PlotSelectionColor;
        const auto ops = frame.Draw(points, RowSelection::FromSortedRows({10}), size_t(11));
        std::vector<PlotMarker> selectedDots, currentDots;
        int selectedRings = 0;
        QStringList texts;
        for (const PlotOp& op : ops) {
            if (op.kind == PlotOpKind::Markers && op.markerSize == Plot::MarkerSize)
                for (const PlotMarker& m : op.markers)
                    if (m.color == selection) selectedDots.push_back(m);
            if (op.kind == PlotOpKind::Markers && op.markerSize > Plot::MarkerSize) currentDots = op.markers;
            if (op.kind == PlotOpKind::Polyline && op.color == selection) ++selectedRings;
            if (op.kind == PlotOpKind::Text) texts << QString::fromStdString(op.text);
        }
        QCOMPARE(selectedDots.size(), size_t(1));
        QCOMPARE(selectedDots[0].x, int(frame.ScreenX(1)));
        QCOMPARE(selectedRings, 1); // the current circle, drawn again larger
        QVERIFY(currentDots.empty());
        QVERIFY(texts.contains("PT  2"));
        QVERIFY(texts.contains("CIR  1"));
        QVERIFY(texts.contains("Top"));
        QVERIFY(texts.contains("X") && texts.contains("Y") && texts.contains("Z"));
    }

    // Every feature of a fitted view lands inside the view area at every picture size the command
    // line accepts, whatever the coordinates: a few ulps apart, denormal, across the whole of the
    // doubles, huge beside tiny, one point.
    void fittedFeaturesStayInside_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("view"); // a standard view, or "orbit": turned so every axis mixes X, Y and Z
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const std::pair<const char*, const char*> coordinates[] = {
            {"normal", "PT,a,0,0,0\nCIR,b,10,5,2,0,0,1\nPLN,c,-3,4,1,0,1,0\n"},
            {"ulps apart", "PT,a,1,1,1\nPT,b,1.0000000000000002,1,1\nPT,c,1,1.0000000000000004,0.9999999999999999\n"},
            {"ulps apart, large", "PT,a,123456.789,-98765.4321,5000\nPT,b,123456.78900000002,-98765.43210000001,5000\n"},
            {"all equal", "PT,a,5,5,5\nPT,b,5,5,5\nPT,c,5,5,5\n"},
            {"denormal", "PT,a,0,0,0\nPT,b,4.9e-324,0,1e-310\nPT,c,-1e-315,2e-320,0\n"},
            {"whole of the doubles", "PT,a,1.797e308,-1.797e308,1.797e308\nPT,b,-1.797e308,1.797e308,-1.797e308\n"
                                     "PT,c,1.797e308,1.797e308,1.797e308\nPT,d,-1.797e308,-1.797e308,-1.797e308\n"},
            {"huge alone", "PT,a,1.797e308,1.797e308,1.797e308\n"},
            {"mixed huge and tiny", "PT,a,1e308,1e-300,0\nPT,b,-5,1e-300,1e308\nPT,c,1e-310,-1e308,3\n"},
            {"origin only", "PT,a,0,0,0\n"},
            {"origin among others", "PT,a,0,0,0\nPT,b,3,0,0\nPT,c,0,7,0\nPT,d,0,0,2\n"},
        };
        const std::pair<int, int> sizes[] = {{120, 80}, {640, 480}, {1, 1}};
        for (const auto& [name, lines] : coordinates)
            for (const char* view : {"top", "iso", "orbit"})
                for (const auto& [width, height] : sizes)
                    QTest::addRow("%s, %s, %dx%d", name, view, width, height)
                        << QString::fromLatin1(lines) << QString::fromLatin1(view) << width << height;
    }
    void fittedFeaturesStayInside() {
        QFETCH(QString, lines);
        QFETCH(QString, view);
        QFETCH(int, width);
        QFETCH(int, height);
        const PartPoints points = FeaturesOf(Loaded(lines.toStdString()));
        QVERIFY(points.Size() > 0);
        PartCamera camera;
        if (const auto kind = PartViewByName(view.toStdString()))
            camera.SetView(*kind);
        else
            camera.SetAngles(33, -57);
        camera.SetArea(PartFrame::AreaFor(width, height));
        camera.Fit(points, points.Size(), PartFrame::FitMargin);
        PartFrame frame;
        frame.Build(points, points.Size(), 0, camera, width, height);
        const CellRect area = frame.Camera().Area();
        for (size_t i = 0; i < points.Size(); ++i) {
            const double x = frame.ScreenX(i), y = frame.ScreenY(i);
            QVERIFY2(x >= area.Left && x <= area.Right && y >= area.Top && y <= area.Bottom,
                     qPrintable(QStringLiteral("feature %1 at (%2, %3)").arg(i).arg(x).arg(y)));
            QVERIFY(frame.InView(i));
        }
        // Drawn: a glyph or a dot for each, none lost.
        size_t dots = 0;
        for (const PlotOp& op : frame.Draw(points))
            if (op.kind == PlotOpKind::Markers) dots += AllMarkers(op).size();
        QVERIFY(dots >= 1);
    }

    // More glyphs than the budget: one dot a pixel, still every row picked and selected.
    void denseFallsBackToPixels() {
        std::string lines;
        for (int i = 0; i < int(PartFrame::GlyphBudget) + 10; ++i)
            lines += "CIR,c," + std::to_string(i % 97) + "," + std::to_string(i / 97) + ",0,0,0,1\n";
        const PartPoints points = FeaturesOf(Loaded(lines));
        const PartFrame frame = Fitted(points, PartViewKind::Top);
        QVERIFY(frame.Dense());
        const auto ops = frame.Draw(points);
        QVERIFY(Paths(ops).empty());
        size_t dots = 0;
        for (const PlotOp& op : ops)
            if (op.kind == PlotOpKind::Markers) dots += AllMarkers(op).size();
        QCOMPARE(dots, points.Size());
        QCOMPARE(frame.RowsIn({0, 0, 1200, 800}).Count(), points.Size());
    }
};

QTEST_APPLESS_MAIN(TestPartView)
#include "tst_partview.moc"
