/*
 * Turns the paint rule's colours and operations into QPainter calls.
 */
#include "DrawOpCanvas.h"

#include "AnsiText.h"

#include <QFontMetrics>
#include <QPainter>

QColor ToQColor(kiv::Color c) {
    return QColor(kiv::RedOf(c), kiv::GreenOf(c), kiv::BlueOf(c));
}

void DrawOperation(QPainter& canvas, const kiv::DrawOp& op, const QFontMetrics& metrics) {
    switch (op.kind) {
    case kiv::DrawOpKind::Fill:
        // Right and Bottom are exclusive: Left 10 and Right 30 fill 20 pixels.
        canvas.fillRect(QRect(op.rect.Left, op.rect.Top, op.rect.Right - op.rect.Left, op.rect.Bottom - op.rect.Top),
                        ToQColor(op.color));
        break;
    case kiv::DrawOpKind::Text: {
        // Written like the platform's TextOut: opaque, on the brush colour, not clipped.
        const QString text = AnsiToQString(op.text);
        // The background spans the text's advance and the font's height from op.x, op.y as
        // top-left; the text sits on the baseline one ascent lower.
        canvas.fillRect(QRect(op.x, op.y, metrics.horizontalAdvance(text), metrics.height()),
                        ToQColor(op.background));
        canvas.setPen(ToQColor(op.color));
        canvas.drawText(QPoint(op.x, op.y + metrics.ascent()), text);
        break;
    }
    // Default operations are drawn by the caller's callback in DrawOps.
    case kiv::DrawOpKind::Default:
        break;
    }
}
