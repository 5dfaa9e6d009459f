// The Qt executor's markers: written straight into an image's pixels where the painter allows it,
// through a layer elsewhere; both must give the picture the operations describe.
#include "PlotOpPainter.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

using namespace kiv;

namespace {

constexpr int Width = 40, Height = 30;
constexpr Color Red = MakeColor(0xFF, 0, 0), Green = MakeColor(0, 0xFF, 0), Blue = MakeColor(0, 0, 0xFF);

// A background, then markers of both kinds: a list one on the area's corner (half clipped) and
// under a raster one, raster ones side by side (the later covers the earlier) and on the edges.
std::vector<PlotOp> Ops() {
    std::vector<PlotOp> ops{FillOp({0, 0, Width, Height}, clWhite)};
    PlotOp markers;
    markers.kind = PlotOpKind::Markers;
    markers.rect = {5, 5, 35, 25};
    markers.markerSize = 3;
    markers.markers = {{5, 5, Blue}, {11, 10, Blue}};
    auto raster = std::make_shared<MarkerRaster>();
    raster->area = markers.rect;
    raster->colors = {Red, Green};
    raster->cells.assign(size_t(raster->Width()) * size_t(raster->Height()), 0);
    const auto set = [&](int x, int y, uint8_t color) {
        raster->cells[size_t(x - 5) + size_t(y - 5) * size_t(raster->Width())] = color;
    };
    set(10, 10, 1);
    set(11, 10, 2);
    set(20, 15, 2);
    set(20, 16, 1);
    set(34, 24, 1);
    set(5, 24, 2);
    markers.raster = raster;
    ops.push_back(markers);
    return ops;
}

// What the operations say, pixel by pixel: every marker's square in turn, clipped to the rectangle.
QImage Expected(const std::vector<PlotOp>& ops) {
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const PlotOp& op = ops.back();
    for (const PlotMarker& m : AllMarkers(op))
        for (int y = m.y - 1; y <= m.y + 1; ++y)
            for (int x = m.x - 1; x <= m.x + 1; ++x)
                if (x >= op.rect.Left && x < op.rect.Right && y >= op.rect.Top && y < op.rect.Bottom)
                    image.setPixel(x, y, qRgb(RedOf(m.color), GreenOf(m.color), BlueOf(m.color)));
    return image;
}

} // namespace

class TestPlotOpPainter : public QObject {
    Q_OBJECT
  private slots:
    void markersAsDescribed_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("RGB32 image, straight into its pixels") << "rgb32";
        QTest::newRow("premultiplied image, straight into its pixels") << "premultiplied";
        QTest::newRow("clipped painter, through a layer") << "clipped";
        QTest::newRow("pixmap, through a layer") << "pixmap";
        QTest::newRow("16-bit image, through a layer") << "rgb16";
    }
    void markersAsDescribed() {
        QFETCH(QString, target);
        const std::vector<PlotOp> ops = Ops();
        QImage painted;
        for (int round = 0; round < 2; ++round) { // the second with the kept layer
            if (target == "pixmap") {
                QPixmap pixmap(Width, Height);
                QPainter painter(&pixmap);
                PaintPlotOps(painter, ops);
                painter.end();
                painted = pixmap.toImage();
            } else {
                const QImage::Format format = target == "premultiplied" ? QImage::Format_ARGB32_Premultiplied
                                              : target == "rgb16"       ? QImage::Format_RGB16
                                                                        : QImage::Format_RGB32;
                painted = QImage(Width, Height, format);
                painted.fill(Qt::black);
                QPainter painter(&painted);
                if (target == "clipped") painter.setClipRect(0, 0, Width, Height);
                PaintPlotOps(painter, ops);
            }
        }
        QCOMPARE(painted.convertToFormat(QImage::Format_RGB32), Expected(ops));
    }

    void allMarkersSpellsOutTheRasterInDrawingOrder() {
        const std::vector<PlotMarker> all = AllMarkers(Ops().back());
        QCOMPARE(all.size(), size_t(8));
        QCOMPARE(all[0].color, Blue); // the list first
        QCOMPARE(all[2].x, 10);
        QCOMPARE(all[2].y, 10);
        QCOMPARE(all[2].color, Red);
        QCOMPARE(all[3].x, 11);
        QCOMPARE(all[3].color, Green);
        QCOMPARE(all[7].x, 34);
        QCOMPARE(all[7].y, 24);
    }
};

QTEST_MAIN(TestPlotOpPainter)
#include "tst_plotoppainter.moc"
