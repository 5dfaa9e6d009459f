#include "PlotOpPainter.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <vector>

namespace kiv {
namespace {

QColor ToQColor(Color color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

QRect ToQRect(const CellRect& r) {
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

QRgb ToQRgb(Color color) {
    return qRgb(RedOf(color), GreenOf(color), BlueOf(color));
}

// Markers are written straight into pixels: hundreds of thousands of small squares are a few
// milliseconds this way and seconds as separate painter calls. `pixels` is the first pixel of
// the clip rectangle, `stride` the pixels from one row to the next.
void WriteListedMarkers(QRgb* pixels, qsizetype stride, const QRect& clip, const PlotOp& op) {
    const int half = op.markerSize / 2;
    for (const PlotMarker& marker : op.markers) {
        const int left = std::max(marker.x - clip.left() - half, 0);
        const int right = std::min(marker.x - clip.left() - half + op.markerSize, clip.width());
        const int top = std::max(marker.y - clip.top() - half, 0);
        const int bottom = std::min(marker.y - clip.top() - half + op.markerSize, clip.height());
        for (int row = top; row < bottom; ++row)
            std::fill(pixels + row * stride + left, pixels + row * stride + std::max(left, right), ToQRgb(marker.color));
    }
}

// The cell of the first unless it is empty, else of the second; both read, so that the compiler
// takes many cells a step.
inline uint8_t Marked(uint8_t first, uint8_t second) {
    return uint8_t(first | (second & -uint8_t(first == 0)));
}

// A raster's squares pixel by pixel rather than square by square: a pixel shows the square drawn
// last over it, the marked cell nearest below, then nearest right, within a square's reach. So
// each raster row is first spread sideways, then each picture row takes the lowest spread row
// that has something there.
void WriteRasterMarkers(QRgb* pixels, qsizetype stride, const QRect& clip, const PlotOp& op) {
    const MarkerRaster& raster = *op.raster;
    const int size = op.markerSize, half = size / 2;
    const int rasterWidth = raster.Width(), rasterHeight = raster.Height();
    if (size <= 0 || rasterWidth <= 0 || rasterHeight <= 0) return;
    std::array<QRgb, 256> palette{};
    for (size_t i = 0; i < std::min<size_t>(raster.colors.size(), 255); ++i)
        palette[i + 1] = ToQRgb(raster.colors[i]);
    // Per clip column: the cell it shows of one raster row (spread), of every row in reach (shown).
    const int width = clip.width();
    std::vector<uint8_t> spread(static_cast<size_t>(width)), shown(static_cast<size_t>(width));
    for (int y = 0; y < clip.height(); ++y) {
        std::fill(shown.begin(), shown.end(), 0);
        bool any = false;
        for (int k = 0; k < size; ++k) {
            const int r = clip.top() + y + half - k - raster.area.Top;
            if (r < 0 || r >= rasterHeight) continue;
            const uint8_t* cells = raster.cells.data() + size_t(r) * size_t(rasterWidth);
            std::fill(spread.begin(), spread.end(), 0);
            for (int j = 0; j < size; ++j) {
                // Column x of the clip shows cell x + offset at this step.
                const int offset = clip.left() + half - j - raster.area.Left;
                const int first = std::max(0, -offset), last = std::min(width, rasterWidth - offset);
                for (int x = first; x < last; ++x)
                    spread[size_t(x)] = Marked(spread[size_t(x)], cells[x + offset]);
            }
            for (int x = 0; x < width; ++x)
                shown[size_t(x)] = Marked(shown[size_t(x)], spread[size_t(x)]);
            any = true;
        }
        if (!any) continue;
        QRgb* line = pixels + y * stride;
        for (int x = 0; x < width; ++x) { // without a branch: dense markers leave it unpredictable
            const uint8_t cell = shown[size_t(x)];
            const QRgb rgb = palette[cell];
            line[x] = cell ? rgb : line[x];
        }
    }
}

void WriteMarkers(QRgb* pixels, qsizetype stride, const QRect& clip, const PlotOp& op) {
    WriteListedMarkers(pixels, stride, clip, op);
    if (op.raster) WriteRasterMarkers(pixels, stride, clip, op);
}

// The image the painter writes into, when markers can go into its pixels directly: an image of
// 32-bit opaque-compatible pixels, drawn on unscaled and unclipped by the painter.
QImage* DirectImage(QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || painter.hasClipping()) return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    if (image->devicePixelRatio() != 1 || !painter.deviceTransform().isIdentity()) return nullptr;
    return image;
}

void PaintMarkers(QPainter& painter, const PlotOp& op) {
    QRect clip = ToQRect(op.rect);
    if (clip.isEmpty() || (op.markers.empty() && !op.raster)) return;
    if (QImage* image = DirectImage(painter)) {
        clip &= image->rect();
        if (clip.isEmpty()) return;
        const qsizetype stride = image->bytesPerLine() / qsizetype(sizeof(QRgb));
        WriteMarkers(reinterpret_cast<QRgb*>(image->scanLine(clip.top())) + clip.left(), stride, clip, op);
        return;
    }
    // Elsewhere through a layer of the clip rectangle, kept from one paint to the next.
    static QImage layer;
    if (layer.size() != clip.size()) layer = QImage(clip.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    WriteMarkers(reinterpret_cast<QRgb*>(layer.bits()), layer.bytesPerLine() / qsizetype(sizeof(QRgb)), clip, op);
    painter.drawImage(clip.topLeft(), layer);
}

void PaintText(QPainter& painter, const PlotOp& op) {
    const QString text = QString::fromUtf8(op.text.data(), qsizetype(op.text.size()));
    const QFontMetrics metrics(painter.font());
    int x = op.x;
    if (op.anchor == TextAnchor::Center)
        x -= metrics.horizontalAdvance(text) / 2;
    else if (op.anchor == TextAnchor::Right)
        x -= metrics.horizontalAdvance(text);
    painter.setPen(ToQColor(op.color));
    painter.drawText(x, op.y + metrics.ascent(), text);
}

} // namespace

void PaintPlotOps(QPainter& painter, const std::vector<PlotOp>& ops) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    for (const PlotOp& op : ops) {
        switch (op.kind) {
        case PlotOpKind::Fill:
            painter.fillRect(ToQRect(op.rect), ToQColor(op.color));
            break;
        case PlotOpKind::Frame:
            painter.setPen(QPen(ToQColor(op.color), 0));
            painter.drawRect(QRect(op.rect.Left, op.rect.Top, op.rect.Right - op.rect.Left - 1,
                                   op.rect.Bottom - op.rect.Top - 1));
            break;
        case PlotOpKind::Line:
            painter.setPen(QPen(ToQColor(op.color), 0));
            painter.drawLine(op.x1, op.y1, op.x2, op.y2);
            break;
        case PlotOpKind::Polyline: {
            std::vector<QPointF> points;
            points.reserve(op.path.size() / 2);
            for (size_t i = 0; i + 1 < op.path.size(); i += 2)
                points.emplace_back(op.path[i], op.path[i + 1]);
            painter.save();
            painter.setClipRect(ToQRect(op.rect));
            painter.setPen(QPen(ToQColor(op.color), 0));
            painter.drawPolyline(points.data(), int(points.size()));
            painter.restore();
            break;
        }
        case PlotOpKind::Markers:
            PaintMarkers(painter, op);
            break;
        case PlotOpKind::Text:
            PaintText(painter, op);
            break;
        }
    }
    painter.restore();
}

} // namespace kiv
