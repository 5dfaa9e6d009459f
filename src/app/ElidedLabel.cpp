/*
 * Draws the label's text elided in the middle to its present width, and shows the whole text in a
 * tooltip only when elision shortened it.
 */
#include "ElidedLabel.h"

#include "HandlerEdge.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // An Ignored horizontal policy together with a zero minimum width lets layouts give the label
    // any width, however long its text.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        HandlerEdge::Run([&] {
            const QString shown = ShownText();
            // Escaped into rich text: a tooltip would take a name holding tags for markup.
            if (shown != text())
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                                   QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text().toHtmlEscaped()),
                                   this);
            else
                QToolTip::hideText();
        });
        // The tooltip event is consumed either way, so QLabel never shows a tooltip of its own.
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // Paints ShownText instead of QLabel's own painting, on one line in the label's alignment.
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, ShownText());
}
