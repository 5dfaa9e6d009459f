#pragma once

#include <QHeaderView>

class TyornDBGrid;

// The grid's title row: painted as the header view paints it, then the sort glyph on top. The
// grid's frozen columns keep their titles at the left: painted here over the scrolled titles, and
// clicked, resized and double-clicked on their borders here, as the header view does for the rest.
class TitleHeader : public QHeaderView {
  public:
    explicit TitleHeader(TyornDBGrid& grid);

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    // The frozen column whose right border is within reach of x, or -1.
    int FrozenBorderAt(int x) const;
    bool InFrozenPart(int x) const;

    TyornDBGrid& grid_;
    int pressed_ = -1;  // the frozen title the mouse went down on
    int resizing_ = -1; // the frozen column whose border is dragged
    int dragFrom_ = 0, sizeFrom_ = 0;
};
