#pragma once

#include <QHeaderView>
#include <optional>

class TyornDBGrid;

// The grid's title row: painted as the header view paints it, then the sort glyph on top. The
// grid's frozen columns keep their titles at the left: painted here over the scrolled titles, and
// clicked, resized and double-clicked on their borders here, as the header view does for the rest.
// The titles show no selection: they are given a selection of their own that stays empty. A title
// too long for its column ends in an ellipsis and shows whole in a tooltip.
class TitleHeader : public QHeaderView {
  public:
    explicit TitleHeader(TyornDBGrid& grid);
    // A font the titles keep: set again whenever something else replaces it.
    void KeepFont(const QFont& font);
    // Keeps its own, empty selection over the same model instead of the grid's. The header view
    // asks whether each painted title's whole column is selected, which walks every row: with
    // every row of a big report selected, each repaint of the titles would stall the window.
    void setSelectionModel(QItemSelectionModel* selection) override;
    // The title of a column as it fits its width, and whether that is the whole title.
    QString ShownTitle(int logicalIndex, bool* whole = nullptr) const;

  protected:
    void changeEvent(QEvent* event) override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;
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
    std::optional<QFont> keptFont_;
    QItemSelectionModel* noSelection_ = nullptr;
    int pressed_ = -1;  // the frozen title the mouse went down on
    int resizing_ = -1; // the frozen column whose border is dragged
    int dragFrom_ = 0, sizeFrom_ = 0;
};
