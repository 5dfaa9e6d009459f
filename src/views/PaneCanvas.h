#pragma once

#include <QWidget>

class QLabel;
class QMenu;

namespace kiv {

// The picture area of a pane beside the grid (the plot's, the part view's), with what both do
// alike: it follows the pointer and takes the keyboard when clicked, zooms at the pointer with
// the wheel, fits everything on Home, clears the hover line when the pointer leaves and shows the
// pane's menu. Each handler runs inside the application's exception edge.
class PaneCanvas : public QWidget {
  public:
    explicit PaneCanvas(QWidget* parent);

  protected:
    virtual void FitAll() = 0;
    // Zooms at a point of the canvas by wheel notches: positive zooms in.
    virtual void ZoomAt(QPointF at, double notches) = 0;
    virtual void PointerLeft() = 0;
    virtual QMenu* ContextMenu() = 0;

    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The line under a pane's picture that describes the row under the pointer. A long description is
// cut at the pane's edge rather than widening the pane, and with it the window.
QLabel* NewHoverLine(QWidget& pane, const QString& name);

} // namespace kiv
