#include "PlotOpPainter.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QString>

#include <algorithm>

namespace kiv {
namespace {

QColor ToQColor(Color color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

QRect ToQRect(const CellRect& r) {
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// Markers are written straight into an image of the clip rectangle: hundreds of thousands of
// small squares are a few milliseconds this way and seconds as separate painter calls.
void PaintMarkers(QPainter& painter, const PlotOp& op) {
    const QRect clip = ToQRect(op.rect);
    if (clip.isEmpty() || op.markers.empty()) return;
    QImage layer(clip.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const int half = op.markerSize / 2;
    const int width = layer.width(), height = layer.height();
    for (const PlotMarker& marker : op.markers) {
        const QRgb rgb = qRgb(RedOf(marker.color), GreenOf(marker.color), BlueOf(marker.color));
        const int left = std::max(marker.x - clip.left() - half, 0);
        const int right = std::min(marker.x - clip.left() - half + op.markerSize, width);
        const int top = std::max(marker.y - clip.top() - half, 0);
        const int bottom = std::min(marker.y - clip.top() - half + op.markerSize, height);
        for (int y = top; y < bottom; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
            std::fill(line + left, line + std::max(left, right), rgb);
        }
    }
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
