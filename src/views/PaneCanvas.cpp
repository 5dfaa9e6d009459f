/*
 * Base widget for the picture areas of the side panes. It turns the wheel, the Home key, the
 * pointer leaving and the context-menu request into calls of four pure virtual hooks: FitAll,
 * ZoomAt, PointerLeft and ContextMenu. A derived canvas supplies those hooks and its own painting.
 * Each handler's body runs through HandlerEdge::Run. NewHoverLine builds the label that sits under
 * such a picture.
 */
#include "PaneCanvas.h"

#include "HandlerEdge.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QWheelEvent>

namespace kiv {

PaneCanvas::PaneCanvas(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Click focus is needed for the Home key to reach keyPressEvent; without a click the canvas
    // never gets key events.
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(160, 120);
}

void PaneCanvas::wheelEvent(QWheelEvent* event) {
    HandlerEdge::Run([&] {
        // One notch is 120 units of angle delta. For example, 240 gives 2 notches and -120 gives
        // -1. A purely horizontal wheel gives 0 and returns without accepting the event.
        const double notches = event->angleDelta().y() / 120.0;
        if (notches == 0) return;
        ZoomAt(event->position(), notches);
        event->accept();
    });
}

void PaneCanvas::keyPressEvent(QKeyEvent* event) {
    HandlerEdge::Run([&] {
        if (event->key() == Qt::Key_Home)
            FitAll();
        else
            QWidget::keyPressEvent(event);
    });
}

void PaneCanvas::leaveEvent(QEvent*) {
    HandlerEdge::Run([&] { PointerLeft(); });
}

void PaneCanvas::contextMenuEvent(QContextMenuEvent* event) {
    HandlerEdge::Run([&] { ContextMenu()->popup(event->globalPos()); });
}

QLabel* NewHoverLine(QWidget& pane, const QString& name) {
    auto* line = new QLabel(&pane);
    line->setObjectName(name);
    // Selectable text lets the user copy a row's description out of the line.
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label is at least one text line high, so it keeps its place in the layout even while
    // empty.
    line->setMinimumHeight(pane.fontMetrics().height());
    // The Ignored horizontal policy stops the label's text from setting the pane's width.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return line;
}

} // namespace kiv
