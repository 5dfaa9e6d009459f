// TyornDBGrid's column layout: frozen columns, and the scroll bar that counts shown columns.
#include "HandlerEdge.h"
#include "YornDBControls.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

void TyornDBGrid::SetFrozenColumns(int count) {
    count = std::clamp(count, 0, std::max(ColumnCount() - 1, 0));
    if (count == frozen_) return;
    frozen_ = count;
    updateGeometries();
    // The scrolled part starts again just right of the frozen one.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

int TyornDBGrid::FrozenWidth() const {
    const QHeaderView* titles = horizontalHeader();
    if (frozen_ <= 0 || frozen_ >= titles->count()) return 0;
    return titles->sectionPosition(titles->logicalIndex(frozen_));
}

int TyornDBGrid::ColumnLeft(int dataCol) const {
    const QHeaderView* titles = horizontalHeader();
    if (frozen_ > 0 && titles->visualIndex(dataCol) < frozen_) return titles->sectionPosition(dataCol);
    const int x = columnViewportPosition(dataCol);
    const int frozenWidth = FrozenWidth();
    // Under the frozen part means out of sight: left of the viewport, by as much as it is hidden.
    return frozenWidth > 0 && x < frozenWidth ? x - frozenWidth : x;
}

int TyornDBGrid::DataColumnAt(int x) const {
    const QHeaderView* titles = horizontalHeader();
    if (frozen_ > 0 && x >= 0 && x < FrozenWidth()) {
        for (int visual = 0; visual < frozen_; ++visual) {
            const int col = titles->logicalIndex(visual);
            const int left = titles->sectionPosition(col);
            if (!titles->isSectionHidden(col) && x >= left && x < left + titles->sectionSize(col)) return col;
        }
        return -1;
    }
    return titles->logicalIndexAt(x);
}

QModelIndex TyornDBGrid::indexAt(const QPoint& point) const {
    if (frozen_ == 0 || !model()) return QTableView::indexAt(point);
    const int row = rowAt(point.y()), col = DataColumnAt(point.x());
    return row >= 0 && col >= 0 ? model()->index(row, col, rootIndex()) : QModelIndex();
}

QRect TyornDBGrid::visualRect(const QModelIndex& index) const {
    QRect rect = QTableView::visualRect(index);
    if (frozen_ > 0 && index.isValid()) rect.moveLeft(ColumnLeft(index.column()));
    return rect;
}

QRegion TyornDBGrid::visualRegionForSelection(const QItemSelection& selection) const {
    // The view's own region knows nothing of the frozen part.
    if (frozen_ > 0) return QRegion(viewport()->rect());
    return QTableView::visualRegionForSelection(selection);
}

void TyornDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (frozen_ == 0 || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // Rows as the view scrolls them; the columns only within the scrolled part, which brings a
    // column hidden under the frozen part to the separator and one beyond the right edge just in.
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    QTableView::scrollTo(index, hint);
    int value = before;
    const QHeaderView* titles = horizontalHeader();
    const int visual = titles->visualIndex(index.column());
    if (visual >= frozen_) {
        const int left = ColumnLeft(index.column());
        const int room = viewport()->width() - FrozenWidth();
        if (left < FrozenWidth()) {
            value = ScrollValueOf(visual);
        } else if (left + columnWidth(index.column()) > viewport()->width()) {
            value = ScrollValueOf(visual);
            int width = 0;
            for (int v = visual; v >= frozen_; --v) {
                const int col = titles->logicalIndex(v);
                if (titles->isSectionHidden(col)) continue;
                width += titles->sectionSize(col);
                if (width > room) break;
                value = ScrollValueOf(v);
            }
        }
    }
    bar->setValue(value);
}

QModelIndex TyornDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    if (frozen_ > 0 && current.isValid()) {
        const int visual = horizontalHeader()->visualIndex(current.column());
        // Right from the frozen part goes on to the first column the scrolled part shows; Home
        // also brings the scrolled part back to its start, so the row reads from its beginning.
        if (cursorAction == MoveRight && visual == frozen_ - 1 && !(modifiers & Qt::ControlModifier)) {
            const int leftCol = LeftCol() - IndicatorOffset();
            if (leftCol >= 0 && leftCol < ColumnCount())
                return model()->index(current.row(), leftCol, rootIndex());
        }
        if (cursorAction == MoveHome) horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

std::vector<TyornDBGrid::ColumnSpan> TyornDBGrid::PaintedParts() const {
    const QHeaderView* titles = horizontalHeader();
    const int width = viewport()->width(), height = viewport()->height();
    const int frozenWidth = FrozenWidth();
    std::vector<ColumnSpan> parts;
    ColumnSpan scrolled;
    scrolled.firstVisual = titles->visualIndexAt(frozenWidth);
    scrolled.lastVisual = titles->visualIndexAt(width - 1);
    if (scrolled.lastVisual < 0) scrolled.lastVisual = titles->count() - 1;
    if (frozen_ > 0) {
        scrolled.firstVisual = std::max(scrolled.firstVisual, frozen_);
        scrolled.clip = QRect(frozenWidth, 0, std::max(width - frozenWidth, 0), height);
    }
    if (scrolled.firstVisual >= 0 && scrolled.firstVisual <= scrolled.lastVisual) parts.push_back(scrolled);
    if (frozen_ > 0) parts.push_back({0, frozen_ - 1, QRect(0, 0, frozenWidth, height)});
    return parts;
}

void TyornDBGrid::PaintSeparator(QPainter& painter, int bottom) const {
    // On the last frozen column's grid line, in the selection colour: plainly not a grid line.
    const int x = FrozenWidth() - 1;
    painter.save();
    painter.setClipping(false);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter.drawLine(x, 0, x, std::max(bottom, viewport()->height()) - 1);
    painter.restore();
}

int TyornDBGrid::ScrollValueOf(int visual) const {
    const QHeaderView* titles = horizontalHeader();
    if (titles->hiddenSectionCount() == 0) return visual;
    int value = 0;
    for (int v = 0; v < visual && v < titles->count(); ++v)
        if (!titles->isSectionHidden(titles->logicalIndex(v))) ++value;
    return value;
}

int TyornDBGrid::VisualOfScrollValue(int value) const {
    const QHeaderView* titles = horizontalHeader();
    if (titles->hiddenSectionCount() == 0) return value;
    for (int v = 0; v < titles->count(); ++v) {
        if (titles->isSectionHidden(titles->logicalIndex(v))) continue;
        if (value-- == 0) return v;
    }
    return -1;
}

void TyornDBGrid::FitScrollRangeToFrozen() {
    if (frozen_ == 0 || !model()) return;
    // The view sizes the range for the whole viewport from the first column; the scrolled part
    // has what the frozen part leaves and begins after it.
    const QHeaderView* titles = horizontalHeader();
    const int room = viewport()->width() - FrozenWidth();
    int fitting = 0;
    for (int width = 0, v = titles->count() - 1; v >= frozen_; --v) {
        const int col = titles->logicalIndex(v);
        if (titles->isSectionHidden(col)) continue;
        width += titles->sectionSize(col);
        if (width > room) break;
        ++fitting;
    }
    const int first = ScrollValueOf(frozen_);
    const int shown = ScrollValueOf(titles->count());
    QScrollBar* bar = horizontalScrollBar();
    bar->setRange(first, std::max(first, shown - std::max(fitting, 1)));
    bar->setPageStep(std::max(fitting, 1));
}
