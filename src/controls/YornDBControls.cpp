#include "YornDBControls.h"

#include "ClipboardCopy.h"
#include "GridTitles.h"
#include "HandlerEdge.h"
#include "MeasurementTableModel.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWindow>

namespace {

const QString AscendingGlyph = QStringLiteral("\u02C4");
const QString DescendingGlyph = QStringLiteral("\u02C5");

const QKeyCombination CopyWithTitlesKey(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C);

// The grid's own keys, taken before any shortcut of the window can claim them.
bool IsGridCommandKey(const QKeyEvent& key) {
    return key.matches(QKeySequence::Copy) || key.matches(QKeySequence::SelectAll) ||
           key.keyCombination() == CopyWithTitlesKey;
}

} // namespace

InvalidGridOperation::InvalidGridOperation()
    : std::out_of_range("Gitterindex außerhalb des zulässigen Bereichs") {}

int TColumn::Width() const {
    return grid_->ColWidths(index_ + (grid_->Options().testFlag(dgIndicator) ? 1 : 0));
}

QString TColumn::FieldName() const {
    const ::DataSet* dataSet = grid_->DataSet();
    return dataSet ? dataSet->FieldName(index_) : QString();
}

QString TColumn::Text() const {
    const ::DataSet* dataSet = grid_->DataSet();
    if (!dataSet || dataSet->CurrentRecord() < 0) return {};
    return dataSet->index(dataSet->CurrentRecord(), index_).data().toString();
}

TyornDBGrid::TyornDBGrid(QWidget* parent)
    : QTableView(parent), fixedColor_(palette().color(QPalette::Button)) {
    auto* titles = new TitleHeader(*this);
    setHorizontalHeader(titles);
    // A title click sorts; it never selects the column.
    disconnect(titles, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(titles, &QHeaderView::sectionEntered, this, nullptr);
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(false);
    titles->setMinimumSectionSize(1);
    titles->setDefaultSectionSize(DefaultColWidth + 1);
    HandlerEdge::Connect(titles, &QHeaderView::sectionClicked, this,
                         [this](int section) { TitleClick(Column(section)); });

    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    setEditTriggers(NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setShowGrid(false); // the grid lines are ours, drawn before the cells
    setHorizontalScrollMode(ScrollPerItem);
    setVerticalScrollMode(ScrollPerItem);
    SetDefaultRowHeight(24);
    SetOptions(TDBGridOptions(dgTitles) | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
               dgConfirmDelete | dgCancelOnExit | dgTitleClick | dgTitleHotTrack);
    SetThumbTracking(false);

    // While the thumb is dragged the cursor follows the rows it shows (with tracking on, at once;
    // without, when the view moves after the release), so the next key moves on from there.
    QScrollBar* bar = verticalScrollBar();
    HandlerEdge::Connect(bar, &QScrollBar::valueChanged, this, [this](int) {
        if (!verticalScrollBar()->isSliderDown() && !thumbReleasePending_) return;
        thumbReleasePending_ = false;
        FollowThumb();
    });
    HandlerEdge::Connect(bar, &QScrollBar::sliderReleased, this, [this] {
        thumbReleasePending_ = verticalScrollBar()->sliderPosition() != verticalScrollBar()->value();
    });
    CreateContextMenu();
    copier_ = new ClipboardCopy(*this);
}

void TyornDBGrid::CreateContextMenu() {
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("GridMenu"));
    const auto add = [this](const QString& text, const QKeySequence& key, auto handler) {
        QAction* action = contextMenu_->addAction(text);
        action->setShortcut(key); // shown in the menu; the grid takes the key itself
        action->setShortcutContext(Qt::WidgetShortcut);
        HandlerEdge::Connect(action, &QAction::triggered, this, handler);
    };
    add(QStringLiteral("Copy"), QKeySequence::Copy, [this](bool) { CopySelection(false); });
    add(QStringLiteral("Copy with titles"), QKeySequence(CopyWithTitlesKey),
        [this](bool) { CopySelection(true); });
    contextMenu_->addSeparator();
    add(QStringLiteral("Select all"), QKeySequence::SelectAll, [this](bool) { selectAll(); });
}

void TyornDBGrid::SetDataSource(::DataSource* source) {
    if (dataSource_ == source) return;
    if (dataSource_) disconnect(dataSource_, nullptr, this, nullptr);
    dataSource_ = source;
    if (source) HandlerEdge::Connect(source, &::DataSource::dataSetChanged, this, [this] { BindDataSet(); });
    BindDataSet();
}

::DataSet* TyornDBGrid::DataSet() const {
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

void TyornDBGrid::BindDataSet() {
    setModel(DataSet());
}

void TyornDBGrid::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
    suspended_ = false;
    QTableView::setModel(model);
    if (model) {
        // While the data set is being rebuilt nothing of it is painted.
        HandlerEdge::Connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            suspended_ = true;
            markedRow_ = -1;
            selectionFromElsewhere_ = false;
        });
        // New content (a load, a filter) is shown from its first row, as a reopened data set is.
        HandlerEdge::Connect(model, &QAbstractItemModel::modelReset, this, [this] {
            suspended_ = false;
            verticalScrollBar()->setValue(0);
            viewport()->update();
        });
    }
    CheckTopLeft();
}

void TyornDBGrid::SetOptions(TDBGridOptions options) {
    const int oldColLine = ColLineWidth();
    const int oldRowLine = RowLineWidth();
    const int rowHeight = DefaultRowHeight();
    QHeaderView* titles = horizontalHeader();
    options_ = options;
    titles->setVisible(options.testFlag(dgTitles));
    verticalHeader()->setVisible(options.testFlag(dgIndicator));
    titles->setSectionResizeMode(options.testFlag(dgColumnResize) ? QHeaderView::Interactive
                                                                  : QHeaderView::Fixed);
    titles->setAttribute(Qt::WA_Hover, options.testFlag(dgTitleHotTrack));
    setSelectionBehavior(options.testFlag(dgRowSelect) ? SelectRows : SelectItems);
    setSelectionMode(options.testFlag(dgMultiSelect) ? ExtendedSelection : SingleSelection);
    setTabKeyNavigation(options.testFlag(dgTabs));
    if (oldColLine != ColLineWidth()) {
        const int delta = ColLineWidth() - oldColLine;
        titles->setDefaultSectionSize(titles->defaultSectionSize() + delta);
        for (int c = 0; c < titles->count(); ++c)
            titles->resizeSection(c, titles->sectionSize(c) + delta);
    }
    if (oldRowLine != RowLineWidth()) {
        verticalHeader()->setDefaultSectionSize(std::max(1, rowHeight + RowLineWidth()));
    }
    viewport()->update();
}

void TyornDBGrid::SetDefaultDrawing(bool on) {
    defaultDrawing_ = on;
    viewport()->update();
}

int TyornDBGrid::DefaultRowHeight() const {
    return verticalHeader()->defaultSectionSize() - RowLineWidth();
}

void TyornDBGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(std::max(1, height + RowLineWidth()));
    viewport()->update();
}

void TyornDBGrid::SetThumbTracking(bool on) {
    thumbTracking_ = on;
    // Without tracking the rows move only when the thumb is released.
    verticalScrollBar()->setTracking(on);
}

void TyornDBGrid::SetFixedColor(const QColor& color) {
    fixedColor_ = color;
    horizontalHeader()->viewport()->update();
}

QFont TyornDBGrid::TitleFont() const {
    return horizontalHeader()->font();
}

void TyornDBGrid::SetTitleFont(const QFont& font) {
    static_cast<TitleHeader*>(horizontalHeader())->KeepFont(font);
}

int TyornDBGrid::LeftCol() const {
    const int first = horizontalHeader()->logicalIndexAt(FrozenWidth());
    return std::max(first, 0) + IndicatorOffset();
}

void TyornDBGrid::SetLeftCol(int col) {
    const int visual = horizontalHeader()->visualIndex(col - IndicatorOffset());
    if (visual < 0 || col == LeftCol()) return;
    horizontalScrollBar()->setValue(ScrollValueOf(visual));
}

int TyornDBGrid::TopRow() const {
    return std::max(verticalHeader()->logicalIndexAt(0), 0);
}

int TyornDBGrid::ClientWidth() const {
    return viewport()->width();
}

int TyornDBGrid::ColumnCount() const {
    return model() ? model()->columnCount() : 0;
}

int TyornDBGrid::ColWidths(int col) const {
    const int dataCol = col - IndicatorOffset();
    if (col < 0 || dataCol >= horizontalHeader()->count()) return DefaultColWidth;
    if (dataCol < 0) return verticalHeader()->width();
    return horizontalHeader()->sectionSize(dataCol) - ColLineWidth();
}

void TyornDBGrid::SetColWidths(int col, int width) {
    const int dataCol = col - IndicatorOffset();
    if (col < 0 || dataCol >= horizontalHeader()->count()) throw InvalidGridOperation();
    if (dataCol < 0) return; // the indicator keeps its own width
    horizontalHeader()->resizeSection(dataCol, std::max(0, width) + ColLineWidth());
}

QueryDataSet* TyornDBGrid::ActiveQuery() const {
    auto* query = qobject_cast<QueryDataSet*>(DataSet());
    return query && query->Active() ? query : nullptr;
}

void TyornDBGrid::SetSortFieldNames(const QString& names) {
    ::DataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active()) return;
    if (qobject_cast<QueryDataSet*>(dataSet))
        SortByQueryIndex(names);
    else if (qobject_cast<MeasurementTableModel*>(dataSet))
        SortClientDataSet(names);
}

void TyornDBGrid::SortByQueryIndex(const QString& names) {
    QueryDataSet& query = *ActiveQuery();
    QueryIndex* index = query.Indexes().FindIndex(names);
    if (!index) {
        index = query.Indexes().Add();
        index->SetFields(names);
        index->SetName(names);
        index->SetOptions(sortOptions_);
        index->SetActive(true);
        index->SetSelected(true);
    }
    if (sortFieldNames_ != names) {
        index->SetSelected(true);
        index->SetOptions(index->Options() & ~TFDSortOptions(soDescending));
    } else {
        ToggleSortingOrder();
    }
    sortFieldNames_ = names;
    horizontalHeader()->viewport()->update();
}

void TyornDBGrid::SortClientDataSet(const QString&) {
    // The measurement table keeps its line order.
}

void TyornDBGrid::SetSortOptions(TFDSortOptions options) {
    QueryDataSet* query = ActiveQuery();
    if (!query) return;
    if (QueryIndex* index = query->Indexes().FindIndex(query->IndexName())) index->SetOptions(options);
    sortOptions_ = options;
    horizontalHeader()->viewport()->update();
}

void TyornDBGrid::ToggleSortingOrder() {
    SetSortOptions(sortOptions_ ^ soDescending);
}

QString TyornDBGrid::SortGlyph(int dataCol) const {
    if (dataCol < 0 || dataCol >= ColumnCount() || Column(dataCol).FieldName() != sortFieldNames_) return {};
    return sortOptions_.testFlag(soDescending) ? DescendingGlyph : AscendingGlyph;
}

TyornDBGrid::GlyphPlace TyornDBGrid::SortGlyphPlace(const QRect& cell, int glyphWidth) {
    const int h = glyphWidth / 2;
    const int right = cell.x() + cell.width();
    return {QRect(right - 4 * h, cell.y(), 4 * h, cell.height()), QPoint(right - 3 * h, cell.y() + 2)};
}

void TyornDBGrid::PaintSortGlyph(QPainter& painter, const QRect& cell, int dataCol) const {
    const QString glyph = SortGlyph(dataCol);
    if (glyph.isEmpty()) return;
    // Always measured on the downward glyph, so both directions take the same box.
    const GlyphPlace place = SortGlyphPlace(cell, painter.fontMetrics().horizontalAdvance(DescendingGlyph));
    painter.fillRect(place.box, FixedColor());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(QRect(place.text, QSize(cell.width(), cell.height())),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, glyph);
}

void TyornDBGrid::TitleClick(const TColumn& column) {
    const QString fieldName = column.FieldName();
    if (sortFieldNames_ == fieldName) {
        ToggleSortingOrder();
    } else {
        SetSortFieldNames(fieldName);
        SetSortOptions(DefaultSortOptions);
    }
    if (options_.testFlag(dgTitleClick) && onTitleClick_) onTitleClick_(column);
}

void TyornDBGrid::TopLeftChanged() {
    if (onTopLeftChanged_) onTopLeftChanged_(this);
}

void TyornDBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    HandlerEdge::Run([this, dx] {
        AlignToTopLeft();
        CheckTopLeft();
        // The view moves its pixels sideways, the frozen part's with them: all is painted anew.
        if (dx != 0 && frozen_ > 0) {
            viewport()->update();
            horizontalHeader()->viewport()->update();
        }
    });
}

void TyornDBGrid::updateGeometries() {
    QTableView::updateGeometries();
    HandlerEdge::Run([this] {
        FitScrollRangeToFrozen();
        AlignToTopLeft();
        CheckTopLeft();
    });
}

void TyornDBGrid::AlignToTopLeft() {
    // At the end of its range the view would align the last row or column with the far edge and
    // leave the first one partly hidden; the top-left cell always starts at the viewport's corner.
    // Frozen columns keep the first scrolled column just right of them.
    bool moved = false;
    for (auto [header, bar] : {std::pair{horizontalHeader(), horizontalScrollBar()},
                               std::pair{verticalHeader(), verticalScrollBar()}}) {
        const bool across = header == horizontalHeader();
        const int logical = header->logicalIndex(across ? VisualOfScrollValue(bar->value()) : bar->value());
        if (logical < 0) continue;
        const int offset = header->sectionPosition(logical) - (across ? FrozenWidth() : 0);
        if (header->offset() == offset) continue;
        header->setOffset(offset);
        moved = true;
    }
    if (moved) viewport()->update();
}

void TyornDBGrid::CheckTopLeft() {
    const QPoint topLeft(LeftCol(), TopRow());
    if (topLeft == topLeft_) return;
    const bool first = topLeft_ == QPoint(-1, -1);
    topLeft_ = topLeft;
    if (!first) TopLeftChanged();
}

TGridDrawState TyornDBGrid::CellState(int row, int col) const {
    TGridDrawState state;
    const QModelIndex index = model()->index(row, col);
    if (rowsSelectedElsewhere_.Contains(size_t(row)) || (selectionModel() && selectionModel()->isSelected(index)))
        state |= gdSelected;
    const QModelIndex current = currentIndex();
    if (hasFocus() && current.row() == row && (current.column() == col || options_.testFlag(dgRowSelect)))
        state |= gdFocused;
    return state;
}

void TyornDBGrid::DefaultDrawColumnCell(const QRect& rect, int, const TColumn& column, TGridDrawState state) {
    if (!canvas_) return;
    QPainter& painter = *canvas_;
    const bool highlight =
        state.testFlag(gdSelected) && (hasFocus() || options_.testFlag(dgAlwaysShowSelection));
    painter.fillRect(rect, palette().color(highlight ? QPalette::Highlight : QPalette::Base));
    painter.setPen(palette().color(highlight ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     column.Text());
}

void TyornDBGrid::paintEvent(QPaintEvent* event) {
    ++repaintsBegun_;
    HandlerEdge::Run([&] { PaintCells(*event); });
}

void TyornDBGrid::PaintCells(const QPaintEvent& event) {
    QPainter painter(viewport());
    ::DataSet* dataSet = DataSet();
    const int colCount = ColumnCount();
    if (suspended_ || !model() || colCount == 0) return;

    // Every visible cell of each row the repaint touches is painted, clipped to the repaint: a
    // cell's painting reaches into its neighbours (a header row's band and boxes run across the
    // row, a wide number reaches left), so the row's pixels come out as a full repaint leaves them.
    const QRect area = event.rect();
    const bool blank = model()->rowCount() == 0;
    int firstRow = 0, lastRow = 0;
    if (!blank) {
        firstRow = rowAt(area.top());
        lastRow = rowAt(area.bottom());
        if (firstRow < 0) return;
        if (lastRow < 0) lastRow = model()->rowCount() - 1;
    }
    const QHeaderView* titles = horizontalHeader();
    const std::vector<ColumnSpan> parts = PaintedParts();
    if (parts.empty()) return;

    auto rowTop = [&](int row) { return blank ? 0 : rowViewportPosition(row); };
    auto rowPitch = [&](int row) { return blank ? verticalHeader()->defaultSectionSize() : rowHeight(row); };
    auto colAt = [&](int visual) { return titles->logicalIndex(visual); };
    const int top = rowTop(firstRow);
    const int bottom = rowTop(lastRow) + rowPitch(lastRow);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor lineColor = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));

    // The scrolled part first, then the frozen part over whatever of it ran left: each part is its
    // own grid, painted as the whole grid is without frozen columns.
    struct CanvasScope {
        TyornDBGrid& grid;
        ::DataSet* dataSet;
        int cursor;
        ~CanvasScope() {
            grid.canvas_ = nullptr;
            if (dataSet) dataSet->SetCurrentRecord(cursor);
        }
    } scope{*this, dataSet, currentIndex().row()};
    for (const ColumnSpan& part : parts) {
        painter.save();
        if (!part.clip.isEmpty()) painter.setClipRect(part.clip);
        // Grid lines first: a cell handler may paint over them.
        const int left = ColumnLeft(colAt(part.firstVisual));
        const int right = ColumnLeft(colAt(part.lastVisual)) + columnWidth(colAt(part.lastVisual));
        painter.setPen(lineColor);
        if (RowLineWidth())
            for (int row = firstRow; row <= lastRow; ++row) {
                const int y = rowTop(row) + rowPitch(row) - 1;
                painter.drawLine(left, y, right - 1, y);
            }
        if (ColLineWidth())
            for (int visual = part.firstVisual; visual <= part.lastVisual; ++visual) {
                if (titles->isSectionHidden(colAt(visual))) continue;
                const int x = ColumnLeft(colAt(visual)) + columnWidth(colAt(visual)) - 1;
                painter.drawLine(x, top, x, bottom - 1);
            }

        // Then the cells, row by row, left to right, with no clip: what a handler paints beyond
        // its cell stays until a later cell paints over it. The canvas is handed back even when
        // a handler throws.
        canvas_ = &painter;
        for (int row = firstRow; row <= lastRow; ++row) {
            if (dataSet) dataSet->SetCurrentRecord(blank ? -1 : row);
            for (int visual = part.firstVisual; visual <= part.lastVisual; ++visual) {
                const int col = colAt(visual);
                if (titles->isSectionHidden(col)) continue;
                const QRect rect(ColumnLeft(col), rowTop(row), columnWidth(col) - ColLineWidth(),
                                 rowPitch(row) - RowLineWidth());
                const TColumn column = Column(col);
                painter.save();
                painter.setFont(font());
                painter.setPen(palette().color(QPalette::Text));
                painter.setBrush(palette().color(QPalette::Base));
                if (blank) {
                    DefaultDrawColumnCell(rect, col, column, {});
                } else {
                    const TGridDrawState state = CellState(row, col);
                    if (defaultDrawing_) DefaultDrawColumnCell(rect, col, column, state);
                    if (onDrawColumnCell_) onDrawColumnCell_(*this, painter, rect, col, column, state);
                }
                painter.restore();
            }
        }
        canvas_ = nullptr;
        if (!blank) PaintSelection(painter, firstRow, lastRow, part);
        painter.restore();
    }
    if (frozen_ > 0) PaintSeparator(painter, bottom);
    if (!blank) PaintMarkedRow(painter, firstRow, lastRow);
    if (!blank) PaintCurrentCell(painter, firstRow, lastRow);
}

// Drawn over what the cells painted: a translucent wash on selected cells.
void TyornDBGrid::PaintSelection(QPainter& painter, int firstRow, int lastRow, const ColumnSpan& part) const {
    const QHeaderView* titles = horizontalHeader();
    const auto cellRect = [&](int row, int col) {
        return QRect(ColumnLeft(col), rowViewportPosition(row), columnWidth(col) - ColLineWidth(),
                     rowHeight(row) - RowLineWidth());
    };
    QColor wash = palette().color(QPalette::Highlight);
    wash.setAlpha(SelectionWashAlpha);
    const auto washRows = [&](int top, int bottom, int left, int right) {
        for (int visual = part.firstVisual; visual <= part.lastVisual; ++visual) {
            const int col = titles->logicalIndex(visual);
            if (col < left || col > right || titles->isSectionHidden(col)) continue;
            for (int row = top; row <= bottom; ++row)
                painter.fillRect(cellRect(row, col), wash);
        }
    };
    if (const QItemSelectionModel* selection = selectionModel(); selection && selection->hasSelection())
        for (const QItemSelectionRange& range : selection->selection())
            washRows(std::max(range.top(), firstRow), std::min(range.bottom(), lastRow), range.left(), range.right());
    for (int row = std::max(firstRow, 0); row <= lastRow; ++row)
        if (rowsSelectedElsewhere_.Contains(size_t(row))) washRows(row, row, 0, model()->columnCount() - 1);
}

void TyornDBGrid::SetRowsSelectedElsewhere(kiv::RowSelection rows) {
    if (rows == rowsSelectedElsewhere_) return;
    rowsSelectedElsewhere_ = std::move(rows);
    viewport()->update();
}

void TyornDBGrid::SelectRowsFromElsewhere(const QItemSelection& cells, kiv::RowSelection rows) {
    if (!selectionModel()) return;
    selectionModel()->select(cells, QItemSelectionModel::ClearAndSelect);
    SetRowsSelectedElsewhere(std::move(rows));
    selectionFromElsewhere_ = !cells.isEmpty() || !rowsSelectedElsewhere_.Empty();
}

bool TyornDBGrid::SelectsMoreThanCursor() const {
    if (!rowsSelectedElsewhere_.Empty()) return true;
    const QItemSelectionModel* selection = selectionModel();
    if (!selection || !selection->hasSelection()) return false;
    const QItemSelection ranges = selection->selection();
    if (ranges.size() != 1) return true;
    const QItemSelectionRange& only = ranges.front();
    return only.height() != 1 || only.width() != 1 || only.topLeft() != currentIndex();
}

void TyornDBGrid::GoToCell(const QModelIndex& index, Placement placement) {
    if (!selectionModel() || !index.isValid()) return;
    {
        const QScopedValueRollback placing(placing_, true);
        SetRowsSelectedElsewhere({});
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    switch (placement) {
    case Placement::Stay:
        break;
    case Placement::Bottom: {
        const int leftCol = LeftCol();
        scrollToBottom();
        SetLeftCol(leftCol);
        break;
    }
    case Placement::Middle: {
        const QRect cell = visualRect(index);
        const int height = viewport()->height();
        const bool inMiddleThird = cell.top() >= height / 3 && cell.bottom() < height - height / 3;
        scrollTo(index, inMiddleThird ? EnsureVisible : PositionAtCenter);
        break;
    }
    }
    markedRow_ = placement == Placement::Middle ? index.row() : -1;
    viewport()->update();
}

void TyornDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The user's own move ends the program's mark.
    if (!placing_ && markedRow_ >= 0) {
        markedRow_ = -1;
        viewport()->update();
    }
    QTableView::currentChanged(current, previous);
}

// A row the program went to for the user: a frame around its visible cells, drawn with or without
// the keyboard focus, light outside and dark inside like the current cell's but twice as strong, so
// it stands out on the slate rows and on every measurement colour.
void TyornDBGrid::PaintMarkedRow(QPainter& painter, int firstRow, int lastRow) const {
    if (markedRow_ < firstRow || markedRow_ > lastRow || !model() || markedRow_ >= model()->rowCount())
        return;
    const QRect row(0, rowViewportPosition(markedRow_), viewport()->width(),
                    rowHeight(markedRow_) - RowLineWidth());
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::HighlightedText), 2));
    painter.drawRect(QRectF(row).adjusted(1, 1, -1, -1));
    painter.setPen(QPen(palette().color(QPalette::Shadow), 1));
    painter.drawRect(row.adjusted(2, 2, -3, -3));
    painter.restore();
}

// A frame around the current cell while the grid has the keyboard focus.
void TyornDBGrid::PaintCurrentCell(QPainter& painter, int firstRow, int lastRow) const {
    const QModelIndex current = currentIndex();
    if (!HasKeyboardFocus() || !current.isValid() || current.row() < firstRow || current.row() > lastRow)
        return;
    const int col = current.column();
    if (horizontalHeader()->isSectionHidden(col)) return;
    const int left = ColumnLeft(col);
    if (col >= frozen_ && left < FrozenWidth()) return; // scrolled under the frozen part
    // Two pixels, light outside and dark inside: one of them stands out on every colour a cell
    // can have, the dark slate of the style as well as the pale text and measurement colours.
    const QRect cell(left, rowViewportPosition(current.row()), columnWidth(col) - ColLineWidth(),
                     rowHeight(current.row()) - RowLineWidth());
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1));
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(palette().color(QPalette::Shadow), 1));
    painter.drawRect(cell.adjusted(1, 1, -2, -2));
    painter.restore();
}

bool TyornDBGrid::HasKeyboardFocus() const {
    // Asked of the window rather than of the application: after a modal dialog closes, some window
    // managers leave the application's focus widget in the hidden dialog while the keys already
    // reach this window.
    const QWidget* top = window();
    return hasFocus() || (top->focusWidget() == this && top->windowHandle() &&
                          top->windowHandle() == QGuiApplication::focusWindow());
}

void TyornDBGrid::MoveCursorTo(const QModelIndex& index) {
    if (selectionModel()) selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void TyornDBGrid::FollowThumb() {
    const int rows = model() ? model()->rowCount() : 0;
    if (rows == 0) return;
    const QScrollBar* bar = verticalScrollBar();
    // The thumb at the end of its track stands for the last row, as it does for the inherited grid.
    const int row = bar->maximum() > 0 && bar->value() >= bar->maximum() ? rows - 1 : TopRow();
    const int column = currentIndex().isValid() ? currentIndex().column() : LeftCol() - IndicatorOffset();
    MoveCursorTo(model()->index(row, std::max(column, 0)));
}

std::vector<kiv::CellBlock> TyornDBGrid::SelectedBlocks() const {
    std::vector<kiv::CellBlock> blocks;
    // Ranges, never single indexes: a whole report selected is one range of a million rows.
    // Hidden columns are left out: a block is cut where they are.
    const auto addBlocks = [&](size_t top, size_t bottom, int first, int last) {
        for (int left = first; left <= last;) {
            if (isColumnHidden(left)) {
                ++left;
                continue;
            }
            int right = left;
            while (right < last && !isColumnHidden(right + 1))
                ++right;
            blocks.push_back({top, bottom, left, right});
            left = right + 1;
        }
    };
    if (selectionModel())
        for (const QItemSelectionRange& range : selectionModel()->selection())
            if (range.isValid()) addBlocks(size_t(range.top()), size_t(range.bottom()), range.left(), range.right());
    if (model())
        for (const kiv::RowSelection::Range& range : rowsSelectedElsewhere_.Ranges())
            addBlocks(range.first, range.end - 1, 0, model()->columnCount() - 1);
    const QModelIndex current = currentIndex();
    if (blocks.empty() && current.isValid())
        blocks.push_back({size_t(current.row()), size_t(current.row()), current.column(), current.column()});
    return blocks;
}

void TyornDBGrid::CopySelection(bool withTitles) {
    ::DataSet* dataSet = DataSet();
    if (!dataSet) return;
    copier_->Copy(*dataSet, SelectedBlocks(), withTitles);
}

bool TyornDBGrid::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && IsGridCommandKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void TyornDBGrid::keyPressEvent(QKeyEvent* event) {
    if (event->keyCombination() == CopyWithTitlesKey || event->matches(QKeySequence::Copy)) {
        HandlerEdge::Run([&] { CopySelection(event->keyCombination() == CopyWithTitlesKey); });
        event->accept();
        return;
    }
    // Tab and Shift+Tab move between the cells; with Ctrl they leave the grid, as in other
    // widgets that use Tab themselves.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && event->modifiers().testFlag(Qt::ControlModifier)) {
        const bool forward = event->key() == Qt::Key_Tab && !event->modifiers().testFlag(Qt::ShiftModifier);
        QWidget::focusNextPrevChild(forward);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TyornDBGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A right-click opens the menu on what is selected: inside the selection, or anywhere while
    // the selection is another view's, it changes neither the selection nor the cursor.
    if (event->button() == Qt::RightButton && index.isValid() &&
        (selectionFromElsewhere_ || rowsSelectedElsewhere_.Contains(size_t(index.row())) ||
         (selectionModel() && selectionModel()->isSelected(index)))) {
        event->accept();
        return;
    }
    pickingRows_ = index.isValid() && index.column() == RowPickColumn;
    QTableView::mousePressEvent(event);
}

void TyornDBGrid::contextMenuEvent(QContextMenuEvent* event) {
    contextMenu_->popup(event->globalPos());
    event->accept();
}

QItemSelectionModel::SelectionFlags TyornDBGrid::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    if (command == QItemSelectionModel::NoUpdate || !event) return command;
    // The ROWNO column stands for whole rows: a click there picks the row, a drag begun there or
    // Shift with the cursor in it extends by rows.
    bool rows = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        rows = index.column() == RowPickColumn;
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        rows = pickingRows_;
        break;
    case QEvent::KeyPress:
        rows = index.column() == RowPickColumn &&
               static_cast<const QKeyEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
        break;
    default:
        break;
    }
    return rows ? command | QItemSelectionModel::Rows : command;
}

void TyornDBGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    selectionFromElsewhere_ = false; // SelectRowsFromElsewhere sets it again after its own change
    // The table view tells accessibility tools about the first selected index by listing every
    // selected index, millions after Ctrl+A; a summary event costs nothing.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&changed);
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}
