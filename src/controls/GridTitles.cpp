/*
 * Implements the grid's title row over QHeaderView. paintEvent lets the header paint as usual,
 * then fills the frozen band at the left and paints the frozen titles over it, ending with a
 * separator line in the highlight colour. The mouse handlers take presses, drags and double clicks
 * in the frozen band, resizing a frozen column from its right border or emitting sectionClicked.
 * Everything outside the band goes to the header view. Titles are elided to their label room and
 * show whole in a tooltip only when cut short, while the grid supplies the frozen width, column
 * hit tests and the sort glyph.
 */
#include "GridTitles.h"

#include "HandlerEdge.h"
#include "YornDBControls.h"

#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeaderV2>
#include <QToolTip>

namespace {
constexpr int BorderReach = 3; // pixels either side of a title's border that grab it
}

TitleHeader::TitleHeader(TyornDBGrid& grid) : QHeaderView(Qt::Horizontal, &grid), grid_(grid) {}

void TitleHeader::setSelectionModel(QItemSelectionModel* selection) {
    // A null selection model is passed through as it is.
    if (!selection) return QHeaderView::setSelectionModel(selection);
    QItemSelectionModel* const previous = noSelection_;
    // A new empty selection model is made only when there is none yet or the model has changed.
    // The old one is deleted only after the header has moved to its replacement.
    if (!noSelection_ || noSelection_->model() != selection->model())
        noSelection_ = new QItemSelectionModel(selection->model(), this);
    QHeaderView::setSelectionModel(noSelection_);
    if (previous != noSelection_) delete previous;
}

void TitleHeader::KeepFont(const QFont& font) {
    keptFont_ = font;
    setFont(font);
}

void TitleHeader::changeEvent(QEvent* event) {
    QHeaderView::changeEvent(event);
    // The children have their font by now: setting it again here is the last step of the change.
    if (event->type() == QEvent::FontChange && keptFont_ && font() != *keptFont_) setFont(*keptFont_);
}

QString TitleHeader::ShownTitle(int logicalIndex, bool* whole) const {
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    QHeaderView::initStyleOptionForIndex(&option, logicalIndex);
    // The section is measured as if it started at zero, since only its width and the header's
    // height decide the label room.
    option.rect = QRect(0, 0, sectionSize(logicalIndex), height());
    const int room = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this).width();
    const QString fitted = fontMetrics().elidedText(option.text, Qt::ElideRight, room);
    // whole is true only when eliding left the text unchanged.
    if (whole) *whole = fitted == option.text;
    return fitted;
}

void TitleHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // Every painted title goes through ShownTitle, so the header view draws the elided text.
    option->text = ShownTitle(logicalIndex);
}

bool TitleHeader::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(event);
    // Every tooltip event is consumed here. A title that fits, or a point over no column, hides
    // any tooltip shown.
    HandlerEdge::Run([&] {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int column = grid_.DataColumnAt(help->pos().x());
        bool whole = true;
        // The grid's hit test is used, so a point in the frozen band finds the frozen title drawn
        // there and not the scrolled one underneath.
        if (column >= 0) ShownTitle(column, &whole);
        if (whole) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), model()->headerData(column, orientation()).toString(),
                               viewport());
        }
    });
    return true;
}

void TitleHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    // The painter starts with the viewport's font, which a style sheet may have fixed at another
    // one when the grid moved: the titles are measured and drawn in their own.
    painter->setFont(font());
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // The glyph is drawn after restore, outside the section's painter state.
    grid_.PaintSortGlyph(*painter, rect, logicalIndex);
}

void TitleHeader::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    const int frozenWidth = grid_.FrozenWidth();
    if (frozenWidth == 0) return;
    HandlerEdge::Run([&] {
        QPainter painter(viewport());
        painter.setClipRect(0, 0, frozenWidth, height());
        // The fill covers the scrolled titles under the frozen band before the frozen titles are
        // drawn on it.
        painter.fillRect(0, 0, frozenWidth, height(), palette().color(QPalette::Button));
        for (int visual = 0; visual < grid_.FrozenColumns(); ++visual) {
            const int col = logicalIndex(visual);
            if (isSectionHidden(col)) continue;
            painter.save();
            paintSection(&painter, QRect(sectionPosition(col), 0, sectionSize(col), height()), col);
            painter.restore();
        }
        painter.setPen(QPen(grid_.palette().color(QPalette::Highlight), 1));
        painter.drawLine(frozenWidth - 1, 0, frozenWidth - 1, height() - 1);
    });
}

bool TitleHeader::InFrozenPart(int x) const {
    // The band reaches BorderReach pixels past the frozen width, so the last frozen border can
    // still be grabbed from its right side.
    return x >= 0 && x < grid_.FrozenWidth() + BorderReach;
}

int TitleHeader::FrozenBorderAt(int x) const {
    // Only section 0's resize mode is checked.
    if (sectionResizeMode(0) != Interactive) return -1;
    // The search runs from the rightmost frozen column, so when two borders are within reach the
    // right one wins.
    for (int visual = grid_.FrozenColumns() - 1; visual >= 0; --visual) {
        const int col = logicalIndex(visual);
        if (isSectionHidden(col)) continue;
        const int border = sectionPosition(col) + sectionSize(col);
        if (std::abs(x - border) <= BorderReach) return col;
    }
    return -1;
}

void TitleHeader::mousePressEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (grid_.FrozenColumns() == 0 || !InFrozenPart(x) || event->button() != Qt::LeftButton) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    // A press on a border starts a resize, keeping the start point and size. A press anywhere else
    // remembers the title for a click on release.
    resizing_ = FrozenBorderAt(x);
    if (resizing_ >= 0) {
        dragFrom_ = x;
        sizeFrom_ = sectionSize(resizing_);
    } else {
        pressed_ = grid_.DataColumnAt(x);
    }
    event->accept();
}

void TitleHeader::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (resizing_ >= 0) {
        // The size follows the drag: a 100 px column dragged from x=200 to 230 becomes 130 px, but
        // never less than the minimum section size.
        resizeSection(resizing_, std::max(minimumSectionSize(), sizeFrom_ + x - dragFrom_));
        event->accept();
        return;
    }
    // With no button down over the frozen band, only the cursor changes: the split cursor on a
    // border, the default elsewhere.
    if (pressed_ < 0 && grid_.FrozenColumns() > 0 && InFrozenPart(x) && event->buttons() == Qt::NoButton) {
        if (FrozenBorderAt(x) >= 0)
            setCursor(Qt::SplitHCursor);
        else
            unsetCursor();
        event->accept();
        return;
    }
    // While a frozen title is held, moves are not passed on to the header view.
    if (pressed_ >= 0) return;
    QHeaderView::mouseMoveEvent(event);
}

void TitleHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (resizing_ >= 0 || pressed_ >= 0) {
        const int pressed = std::exchange(pressed_, -1);
        resizing_ = -1;
        // A click counts only when the release is over the same column the press went down on.
        if (pressed >= 0 && grid_.DataColumnAt(event->position().toPoint().x()) == pressed)
            emit sectionClicked(pressed);
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void TitleHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (grid_.FrozenColumns() == 0 || !InFrozenPart(x)) {
        QHeaderView::mouseDoubleClickEvent(event);
        return;
    }
    // A double click on a frozen border is reported as the header view reports one on its handles;
    // elsewhere in the band it is swallowed.
    if (const int col = FrozenBorderAt(x); col >= 0) emit sectionHandleDoubleClicked(col);
    event->accept();
}
