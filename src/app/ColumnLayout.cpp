/*
 * Keeps the grid's column arrangement as base values at 100 % and pushes them into the grid.
 * ApplyWidths scales each base width by the zoom. ApplyHidden merges the user's hidden set with
 * the empty columns. SetZoom rescales fonts and row height from values captured when the zoom
 * leaves 100 %. Changes come from the title row (context menu, left-button drags seen by
 * ButtonWatch, handle double-clicks), from Ctrl+wheel and from window shortcuts, each handler run
 * through HandlerEdge. Load replaces the design widths with stored ones; Save writes back only the
 * widths marked kept and the columns the user hid.
 */
#include "ColumnLayout.h"

#include "AnsiText.h"
#include "CellPainter.h"
#include "HandlerEdge.h"
#include "MeasurementTableModel.h"
#include "SettingsReader.h"
#include "SettingsStore.h"
#include "YornDBControls.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>

namespace {

// Every key that Load and Save use lives under this settings section.
const QString Section = QStringLiteral("Grid");

// Double-clicked and sampled values are measured in the grid's font: at most this many rows, so
// fitting a column takes the same short time on any report.
constexpr size_t FitSampleRows = 2000;
// Pixels added to the widest measured text before it becomes the column's width.
constexpr int FitInset = 3 * 2;

// Whether the left button is down on the titles: a width changes by hand only then.
class ButtonWatch : public QObject {
  public:
    using QObject::QObject;
    // Read by UserResized through titleButton_. A press without the left button sets it false, so
    // only left-button drags count as the user's.
    bool down = false;

  protected:
    // Because the reset is queued, a sectionResized emitted while the header handles the release
    // still sees down as true.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            down = static_cast<QMouseEvent*>(event)->buttons().testFlag(Qt::LeftButton);
        // The titles finish a drag on the release, after this filter has seen it.
        if (event->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(
                this, [this] { down = false; }, Qt::QueuedConnection);
        // Never consumes the event, so the header still handles every press and release itself.
        return false;
    }
};

// Ctrl with the wheel zooms the grid instead of scrolling it.
class WheelZoom : public QObject {
  public:
    WheelZoom(ColumnLayout& layout, QObject* parent) : QObject(parent), layout_(layout) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!wheel->modifiers().testFlag(Qt::ControlModifier)) return false;
        // A standard wheel notch is 120 units: one notch up gives 1 step and +10 %. A smaller
        // delta, as some touchpads send, gives 0 steps, and SetZoom returns on the unchanged
        // percent.
        const int steps = wheel->angleDelta().y() / 120;
        HandlerEdge::Run([&] { layout_.SetZoom(layout_.Zoom() + steps * ColumnLayout::ZoomStep); });
        // The Ctrl+wheel event is consumed even with zero steps, so the grid does not scroll while
        // Ctrl is held.
        return true;
    }

  private:
    ColumnLayout& layout_;
};

// Scales whichever size the font was set in. A pixel size of 12 at 150 % becomes 18 and never
// drops below 1; a point size is scaled without rounding.
QFont Scaled(const QFont& base, int percent) {
    QFont font = base;
    if (base.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(base.pixelSize() * percent / 100.0))));
    else
        font.setPointSizeF(base.pointSizeF() * percent / 100.0);
    return font;
}

} // namespace

// Columns start at the design widths with none marked kept, so Save writes no width until one is
// dragged, fitted or loaded.
ColumnLayout::ColumnLayout(TyornDBGrid& grid, const MeasurementTableModel& model, QWidget& window)
    : QObject(&grid), grid_(grid), model_(model) {
    for (int col = 0; col < Columns; ++col)
        baseWidths_[size_t(col)] = kiv::GridFacts::DefaultColumnWidths()[size_t(col)];

    QHeaderView* titles = grid.horizontalHeader();
    titles->setContextMenuPolicy(Qt::CustomContextMenu);
    HandlerEdge::Connect(titles, &QWidget::customContextMenuRequested, this,
                         [this, titles](const QPoint& at) {
                             // Only a non-negative column from DataColumnAt opens a menu.
                             const int column = grid_.DataColumnAt(at.x());
                             if (column >= 0) TitleMenu(column)->popup(titles->mapToGlobal(at));
                         });
    // Sits on the titles' viewport, where their mouse events arrive; the layout owns it.
    auto* button = new ButtonWatch(this);
    titles->viewport()->installEventFilter(button);
    titleButton_ = button;
    HandlerEdge::Connect(titles, &QHeaderView::sectionResized, this,
                         [this](int column, int, int newSize) { UserResized(column, newSize); });
    // The view would fit the column to the rows in sight through every cell's data; the layout
    // measures a sample of the shown values itself.
    disconnect(titles, &QHeaderView::sectionHandleDoubleClicked, &grid, nullptr);
    // With the grid's own handler removed, a double-click on a section edge runs only FitColumn.
    HandlerEdge::Connect(titles, &QHeaderView::sectionHandleDoubleClicked, this,
                         [this](int column) { FitColumn(column); });
    // Sits on the cells' viewport, so Ctrl+wheel over the cells zooms while a plain wheel still
    // scrolls.
    grid.viewport()->installEventFilter(new WheelZoom(*this, this));
    // A load, a filter or rows appended to a followed report change which columns are empty.
    HandlerEdge::Connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        if (hideEmpty_) ApplyHidden();
    });
    HandlerEdge::Connect(&model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (hideEmpty_) ApplyHidden();
    });

    // Each action belongs to the window with a window-wide shortcut context, so it works whichever
    // child has focus.
    const auto addZoom = [&](const QString& name, const QKeySequence& keys, auto change) {
        auto* action = new QAction(name, &window);
        action->setShortcuts({keys});
        action->setShortcutContext(Qt::WindowShortcut);
        HandlerEdge::Connect(action, &QAction::triggered, this, [this, change](bool) { change(); });
        window.addAction(action);
        return action;
    };
    // The list set after creation replaces the one passed in, so Zoom in answers both the
    // platform's ZoomIn keys and Ctrl+=.
    addZoom(QStringLiteral("Zoom in"), QKeySequence::ZoomIn, [this] {
        SetZoom(zoom_ + ZoomStep);
    })->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    addZoom(QStringLiteral("Zoom out"), QKeySequence::ZoomOut, [this] { SetZoom(zoom_ - ZoomStep); });
    addZoom(QStringLiteral("Actual size"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { SetZoom(100); });
}

void ColumnLayout::FreezeThrough(int column) {
    // Column 2 freezes three columns, 0 to 2.
    grid_.SetFrozenColumns(column + 1);
}

void ColumnLayout::Unfreeze() {
    grid_.SetFrozenColumns(0);
}

void ColumnLayout::HideColumn(int column) {
    // One column always stays: a grid without columns cannot be reached again through its titles.
    const QHeaderView* titles = grid_.horizontalHeader();
    // Out-of-range columns are ignored. When only one column is shown the call does nothing, so
    // the user's set never hides the last one.
    if (column < 0 || column >= Columns || titles->count() - titles->hiddenSectionCount() <= 1) return;
    userHidden_.set(size_t(column));
    ApplyHidden();
}

void ColumnLayout::ShowAllColumns() {
    userHidden_.reset();
    ApplyHidden();
}

void ColumnLayout::SetHideEmptyColumns(bool on) {
    hideEmpty_ = on;
    ApplyHidden();
}

void ColumnLayout::ApplyHidden() {
    // Columns past the Columns the layout tracks are left as the grid has them.
    const int count = std::min(grid_.ColumnCount(), Columns);
    std::bitset<Columns> hidden = userHidden_;
    // filled[0] counts the rows with a value in the first column; at 0 there is no row to judge
    // by, so no column counts as empty. Columns before TypeField are never hidden as empty.
    if (const auto& filled = model_.Table().FilledColumnCounts(); hideEmpty_ && filled[0] > 0)
        for (int col = kiv::MeasurementTable::TypeField; col < count; ++col)
            if (filled[size_t(col)] == 0) hidden.set(size_t(col));
    bool anyShown = false;
    for (int col = 0; col < count; ++col)
        anyShown = anyShown || !hidden.test(size_t(col));
    // If the empty columns together with the user's would hide everything, only the user's are
    // applied; HideColumn keeps at least one of those shown.
    if (!anyShown) hidden = userHidden_;
    // setColumnHidden is called only where the state changes.
    for (int col = 0; col < count; ++col)
        if (grid_.isColumnHidden(col) != hidden.test(size_t(col)))
            grid_.setColumnHidden(col, hidden.test(size_t(col)));
    // The cursor moves to the first shown column when its own went.
    const QModelIndex current = grid_.currentIndex();
    // The row stays the same; MoveCursorTo only changes the column.
    if (current.isValid() && grid_.isColumnHidden(current.column()))
        for (int col = 0; col < grid_.ColumnCount(); ++col)
            if (!grid_.isColumnHidden(col)) {
                grid_.MoveCursorTo(current.siblingAtColumn(col));
                break;
            }
}

int ColumnLayout::LargestRowPitch() const {
    // The row's line: what a row takes beyond its height.
    const int line = grid_.verticalHeader()->defaultSectionSize() - grid_.DefaultRowHeight();
    return RowHeightAt(MaxZoom) + line;
}

int ColumnLayout::RowHeightAt(int percent) const {
    // At 100 % the grid's current height is the base, because baseRowHeight_ is captured only when
    // the zoom leaves 100.
    const int base = zoom_ == 100 ? grid_.DefaultRowHeight() : baseRowHeight_;
    return std::max(1, int(std::lround(base * percent / 100.0)));
}

void ColumnLayout::SetZoom(int percent) {
    percent = std::clamp(percent, MinZoom, MaxZoom);
    if (percent == zoom_) return;
    // The fonts and rows at 100 % are those the window gave the grid.
    if (zoom_ == 100) {
        baseFont_ = grid_.font();
        baseTitleFont_ = grid_.TitleFont();
        baseRowHeight_ = grid_.DefaultRowHeight();
    }
    // Read while zoom_ still holds the old percent.
    const int rowHeight = RowHeightAt(percent);
    zoom_ = percent;
    grid_.setFont(Scaled(baseFont_, percent));
    grid_.SetTitleFont(Scaled(baseTitleFont_, percent));
    grid_.SetDefaultRowHeight(rowHeight);
    // Widths follow the zoom: a base width of 80 becomes 120 at 150 %.
    ApplyWidths();
    // Carries the clamped percent; it is not sent when the zoom was already there.
    emit zoomed(percent);
}

void ColumnLayout::SetBaseWidth(int column, int width) {
    if (column < 0 || column >= Columns) return;
    // Marking the column in keptWidths_ makes Save store it.
    baseWidths_[size_t(column)] = std::max(width, 1);
    keptWidths_.set(size_t(column));
    ApplyWidths();
}

void ColumnLayout::ApplyWidths() {
    // Tells UserResized that the sectionResized signals raised by SetColWidths here are not drags.
    applying_ = true;
    for (int col = 0; col < std::min(grid_.ColumnCount(), Columns); ++col)
        grid_.SetColWidths(col, std::max(1, int(std::lround(baseWidths_[size_t(col)] * zoom_ / 100.0))));
    applying_ = false;
}

void ColumnLayout::UserResized(int column, int newSize) {
    // Sizes set by the layout, the window or a new model are not the user's; 0 is a hidden column.
    if (applying_ || !static_cast<const ButtonWatch*>(titleButton_)->down || newSize == 0 || column < 0 ||
        column >= Columns)
        return;
    // Turns the dragged pixels back into a base width: at 150 % a drag to 151 gives (151 − 1) ×
    // 100 / 150 = 100.
    baseWidths_[size_t(column)] = std::max(1, int(std::lround((newSize - 1) * 100.0 / zoom_)));
    keptWidths_.set(size_t(column));
}

void ColumnLayout::FitColumn(int column) {
    if (column < 0 || column >= Columns) return;
    const kiv::MeasurementTable& table = model_.Table();
    const size_t count = table.RecordCount();
    const QFontMetrics metrics(grid_.font());
    // The field name is the starting width, so a fitted column never ends narrower than its title
    // text.
    int widest = metrics.horizontalAdvance(model_.FieldName(column));
    kiv::DrawOpList numbers;
    // 10 000 records give a step of 5 and 2000 measured rows. Below 4000 records the step is 1 and
    // every record is measured.
    const size_t step = std::max<size_t>(1, count / FitSampleRows);
    for (size_t record = 0; record < count; record += step) {
        const kiv::RowView row = table.Record(record);
        // Column 0 still measures these lines.
        if (row.RowNo() < 10 && column > 0) continue; // the header lines run across their row
        widest =
            std::max(widest, metrics.horizontalAdvance(AnsiToQString(kiv::CellText(row, column, numbers))));
    }
    // Example: widest 94 at 200 % gives (94 + 6) × 100 / 200 = 50 as the base, which ApplyWidths
    // shows as 100 pixels.
    SetBaseWidth(column, int(std::lround((widest + FitInset) * 100.0 / zoom_)));
}

QMenu* ColumnLayout::TitleMenu(int column) {
    // A new menu for each click, parented to the grid and deleted when it closes, so every popup
    // shows the current state.
    auto* menu = new QMenu(&grid_);
    menu->setObjectName(QStringLiteral("TitleMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [&](const QString& text, auto handler) {
        QAction* action = menu->addAction(text);
        HandlerEdge::Connect(action, &QAction::triggered, this, [handler](bool) { handler(); });
        return action;
    };
    add(QStringLiteral("Freeze columns up to here"), [this, column] {
        FreezeThrough(column);
    })->setEnabled(column + 1 < grid_.ColumnCount());
    if (grid_.FrozenColumns() > 0) add(QStringLiteral("Unfreeze columns"), [this] { Unfreeze(); });
    menu->addSeparator();
    add(QStringLiteral("Hide column"), [this, column] { HideColumn(column); });
    QAction* hideEmpty =
        add(QStringLiteral("Hide empty columns"), [this] { SetHideEmptyColumns(!hideEmpty_); });
    hideEmpty->setCheckable(true);
    hideEmpty->setChecked(hideEmpty_);
    add(QStringLiteral("Show all columns"), [this] { ShowAllColumns(); })->setEnabled(userHidden_.any());
    menu->addSeparator();
    add(QStringLiteral("Fit width to values"), [this, column] { FitColumn(column); });
    // Each added part comes after its own separator, in the order AddToTitleMenu received them,
    // and gets the clicked column.
    for (const TitleMenuPart& part : menuParts_) {
        menu->addSeparator();
        part(*menu, column);
    }
    return menu;
}

void ColumnLayout::Load(SettingsReader& store) {
    for (int col = 0; col < std::min(grid_.ColumnCount(), Columns); ++col) {
        const QString ident = QStringLiteral("Width.") + model_.FieldName(col);
        // A missing key, like a stored width outside 1..4000, keeps the design width and leaves
        // the column unkept.
        if (!store.ValueExists(Section, ident)) continue;
        const int width = store.ReadInteger(Section, ident, baseWidths_[size_t(col)]);
        if (width > 0 && width <= 4000) {
            baseWidths_[size_t(col)] = width;
            keptWidths_.set(size_t(col));
        }
    }
    // Runs before SetZoom because a stored zoom of 100, while zoom_ is already 100, returns early
    // without applying widths.
    ApplyWidths();
    SetZoom(store.ReadInteger(Section, QStringLiteral("Zoom"), 100));
    const QStringList hidden = store.ReadString(Section, QStringLiteral("HiddenColumns"), QString())
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int col = 0; col < grid_.ColumnCount(); ++col)
        if (hidden.contains(model_.FieldName(col))) HideColumn(col);
    SetHideEmptyColumns(store.ReadInteger(Section, QStringLiteral("HideEmptyColumns"), 0) != 0);
    grid_.SetFrozenColumns(store.ReadInteger(Section, QStringLiteral("FrozenColumns"), 0));
}

void ColumnLayout::Save(SettingsStore& store) const {
    store.WriteInteger(Section, QStringLiteral("FrozenColumns"), grid_.FrozenColumns());
    QStringList hidden;
    for (int col = 0; col < std::min(grid_.ColumnCount(), Columns); ++col)
        if (userHidden_.test(size_t(col))) hidden << model_.FieldName(col);
    store.WriteString(Section, QStringLiteral("HiddenColumns"), hidden.join(QLatin1Char(' ')));
    store.WriteInteger(Section, QStringLiteral("HideEmptyColumns"), hideEmpty_ ? 1 : 0);
    store.WriteInteger(Section, QStringLiteral("Zoom"), zoom_);
    // Widths never dragged, fitted or loaded are not written, so they keep the design widths.
    for (int col = 0; col < std::min(grid_.ColumnCount(), Columns); ++col)
        if (keptWidths_.test(size_t(col)))
            store.WriteInteger(Section, QStringLiteral("Width.") + model_.FieldName(col),
                               baseWidths_[size_t(col)]);
}
