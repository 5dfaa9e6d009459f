/*
 * Puts a main window of its own in the grid's place in the parent layout, with the grid as its
 * central widget and two dock widgets holding the plot and part panes. Each pane gets a checkable
 * toggle, reached through a window shortcut, the grid's context menu and a status-bar button, plus
 * its own actions for placing it below the grid and for closing it; all of these route to SetOpen
 * and SetBelow. Session signals feed the panes their rows, selection and current row, and the
 * panes send picks and rectangles back to the grid link and the session. KeepGridRoom runs on
 * resizes and dock changes, capping each docked pane's maximum size so the grid keeps GridRoom. It
 * then lets SizeFirstOpenings give a newly opened pane its first size. Load and Save keep the dock
 * layout, the open flags and the plot's columns and lines.
 */
#include "SidePanes.h"

#include "GridSessionLink.h"
#include "HandlerEdge.h"
#include "KivSettings.h"
#include "MeasurementTable.h"
#include "PartPane.h"
#include "PlotPane.h"
#include "PlotPicture.h"
#include "ReportSession.h"
#include "SettingsReader.h"
#include "SettingsStore.h"
#include "YornDBControls.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <set>

namespace {

// Load and Save use these same names, so what is saved reads back.
const QString PanesSection = QStringLiteral("Panes");
const QString PlotSection = QStringLiteral("Plot");

// The top area counts as below as well, so panes in either horizontal area are capped by height.
bool Below(Qt::DockWidgetArea area) {
    return area == Qt::BottomDockWidgetArea || area == Qt::TopDockWidgetArea;
}

// Each pane follows the session alike: its rows, the selection and the cursor come in; a pick is a
// move of the grid's cursor, a rectangle the selection.
template <class Pane> void LinkToSession(Pane& pane, ReportSession& session, GridSessionLink& gridLink) {
    HandlerEdge::Connect(&session, &ReportSession::rowsAppended, &pane,
                         [&pane](size_t first, size_t count) { pane.AppendRows(first, count); });
    HandlerEdge::Connect(&session, &ReportSession::selectionChanged, &pane,
                         [&pane, &session] { pane.ShowSelection(session.Selection()); });
    // A cursor move changes the current row's marks alone, never the selection's.
    HandlerEdge::Connect(&session, &ReportSession::currentRowChanged, &pane,
                         [&pane](size_t row) { pane.ShowCurrentRow(row); });
    HandlerEdge::Connect(&pane, &Pane::rowPicked, &gridLink,
                         [&gridLink](size_t row) { gridLink.GoToTableRow(row); });
    HandlerEdge::Connect(&pane, &Pane::rowsSelected, &session,
                         [&session](const kiv::RowSelection& rows) { session.SetSelection(rows); });
}

// The title is passed with its size, as a string_view need not end in a null. Save and FieldOfName
// both convert through here, so stored names match on reading.
QString FieldName(int field) {
    const std::string_view title = kiv::PlotColumnTitle(field);
    return QString::fromLatin1(title.data(), qsizetype(title.size()));
}

// The plottable field of a stored name; nullopt for a name that is none.
std::optional<int> FieldOfName(const QString& name) {
    // Fields from RecordTypeField on never match, so they can never come back as a stored X or Y;
    // the first matching field wins.
    for (int field = 0; field < kiv::MeasurementTable::RecordTypeField; ++field)
        if (FieldName(field) == name) return field;
    return std::nullopt;
}

} // namespace

SidePanes::SidePanes(TyornDBGrid& grid, QStatusBar& statusBar, ReportSession& session,
                     GridSessionLink& gridLink, QWidget& window)
    : QObject(&window), grid_(grid), session_(session), gridLink_(gridLink) {
    setObjectName(QStringLiteral("SidePanes"));
    // The grid must already sit in a parent with a layout; that layout is used without a check.
    QWidget* holder = grid.parentWidget();
    docks_ = new QMainWindow(holder);
    docks_->setWindowFlags(Qt::Widget); // a main window always makes itself a window: this one is a child
    docks_->setObjectName(QStringLiteral("PaneDocks"));
    docks_->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                           QMainWindow::AllowTabbedDocks);
    // replaceWidget hands back the layout item that held the grid, which is the caller's to
    // delete; setCentralWidget then moves the grid into docks_.
    delete holder->layout()->replaceWidget(&grid, docks_);
    docks_->setCentralWidget(&grid);

    // The panes start without a parent; setWidget in MakePane places them in their docks.
    plot_ = new kiv::PlotPane(session.Table());
    part_ = new kiv::PartPane(session.Table());
    panes_[Plot] =
        MakePane(Plot, *plot_, QStringLiteral("Plot"), QKeySequence(Qt::Key_F9),
                 QStringLiteral("Show or hide the plot of the shown rows (F9)"), window, statusBar);
    panes_[Part] =
        MakePane(Part, *part_, QStringLiteral("Part view"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
                 QStringLiteral("Show or hide the part view (Ctrl+Shift+V)"), window, statusBar);

    // A new report starts the panes afresh before they read it.
    HandlerEdge::Connect(&session, &ReportSession::rowsReset, this, [this] {
        // Only opening a new report clears the panes' per-report state, while reloads and filters
        // keep it. The clearing runs before ReloadRows, so the new rows are read into a clean
        // state.
        if (session_.LastResetKind() == ReportSession::LoadKind::Open) NewReport();
        plot_->ReloadRows();
        part_->ReloadRows();
    });
    LinkToSession(*plot_, session, gridLink);
    LinkToSession(*part_, session, gridLink);

    // GridRoom depends on the docks' size, the grid's size and the column widths, so a change in
    // any of them recomputes the caps.
    docks_->installEventFilter(this);
    grid.installEventFilter(this);
    HandlerEdge::Connect(grid.horizontalHeader(), &QHeaderView::sectionResized, this,
                         [this](auto&&...) { KeepGridRoom(); });
}

SidePanes::Entry SidePanes::MakePane(Pane pane, QWidget& content, const QString& name,
                                     const QKeySequence& keys, const QString& tip, QWidget& window,
                                     QStatusBar& statusBar) {
    Entry entry;
    entry.dock = new QDockWidget(name, docks_);
    entry.dock->setObjectName(pane == Plot ? QStringLiteral("PlotDock") : QStringLiteral("PartDock"));
    entry.dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                            QDockWidget::DockWidgetFloatable);
    // Set, not hinted: a pane squeezes rather than widen the window.
    content.setMinimumSize(SmallestPane, SmallestPane);
    entry.dock->setWidget(&content);
    // Every pane starts on the right and hidden; the toggle or Load opens it.
    docks_->addDockWidget(Qt::RightDockWidgetArea, entry.dock);
    entry.dock->hide();
    entry.dock->installEventFilter(this);

    entry.toggle = new QAction(name, &window);
    entry.toggle->setObjectName(pane == Plot ? QStringLiteral("PlotToggle")
                                             : QStringLiteral("PartViewToggleAction"));
    entry.toggle->setCheckable(true);
    entry.toggle->setShortcut(keys);
    // With the action added to the window, the key works wherever the focus is in that window.
    entry.toggle->setShortcutContext(Qt::WindowShortcut);
    entry.toggle->setToolTip(tip);
    window.addAction(entry.toggle);
    HandlerEdge::Connect(entry.toggle, &QAction::triggered, this,
                         [this, pane](bool on) { SetOpen(pane, on); });
    // Each pane adds a separator and its toggle, so the context menu ends with two separated
    // entries.
    grid_.ContextMenu()->addSeparator();
    grid_.ContextMenu()->addAction(entry.toggle);

    entry.button = new QToolButton(&statusBar);
    entry.button->setObjectName(pane == Plot ? QStringLiteral("PlotStatusToggle")
                                             : QStringLiteral("PartViewToggle"));
    // Sharing the action keeps the button's check state and tooltip in step with the toggle.
    entry.button->setDefaultAction(entry.toggle);
    entry.button->setAutoRaise(true);
    // Clicking the button leaves the keyboard focus where it was, usually in the grid.
    entry.button->setFocusPolicy(Qt::NoFocus);
    statusBar.addPermanentWidget(entry.button);

    // In the pane's own menu: where it sits, and closing it.
    entry.below = new QAction(QStringLiteral("Below the Grid"), &content);
    entry.below->setCheckable(true);
    HandlerEdge::Connect(entry.below, &QAction::triggered, this,
                         [this, pane](bool below) { SetBelow(pane, below); });
    content.addAction(entry.below);
    auto* close = new QAction(QStringLiteral("Close %1").arg(name), &content);
    HandlerEdge::Connect(close, &QAction::triggered, this, [this, pane](auto&&...) { SetOpen(pane, false); });
    content.addAction(close);

    QDockWidget* dock = entry.dock;
    QAction* toggle = entry.toggle;
    QAction* below = entry.below;
    // The toggle follows the dock however it was hidden, including by the dock's own close button.
    HandlerEdge::Connect(dock, &QDockWidget::visibilityChanged, this, [this, dock, toggle](bool) {
        toggle->setChecked(!dock->isHidden());
        KeepGridRoom();
    });
    // After a drag to another area, "Below the Grid" is updated to match where the pane ended up.
    HandlerEdge::Connect(dock, &QDockWidget::dockLocationChanged, this,
                         [this, below](Qt::DockWidgetArea area) {
                             below->setChecked(Below(area));
                             KeepGridRoom();
                         });
    HandlerEdge::Connect(dock, &QDockWidget::topLevelChanged, this, [this](bool) { KeepGridRoom(); });
    return entry;
}

bool SidePanes::IsOpen(Pane pane) const {
    // isHidden, unlike isVisible, counts a pane opened before the window shows as open.
    return !panes_[pane].dock->isHidden();
}

void SidePanes::SetOpen(Pane pane, bool open) {
    QDockWidget& dock = *panes_[pane].dock;
    // When the state already matches, nothing is shown or hidden. The toggle is still set from the
    // real state below, because a triggered action has already flipped its own check.
    if (open != IsOpen(pane)) {
        if (open) {
            // The caps are applied before show, so the dock never takes more than the grid leaves.
            KeepGridRoom();
            dock.show();
            Opened(pane);
        } else {
            dock.hide();
            // After a pane closes, the keyboard focus returns to the grid.
            grid_.setFocus();
        }
    }
    panes_[pane].toggle->setChecked(IsOpen(pane));
}

void SidePanes::Opened(Pane pane) {
    // An opened pane is given the session's current selection and row at once.
    if (pane == Plot)
        plot_->ShowSelection(session_.Selection(), session_.CurrentRow());
    else
        part_->ShowSelection(session_.Selection(), session_.CurrentRow());
    KeepGridRoom();
    // std::exchange marks the pane as opened and returns the earlier flag. Only a first opening
    // that is docked asks for sizing; a pane first opened floating is never sized later.
    if (std::exchange(everOpened_[pane], true) || panes_[pane].dock->isFloating()) return;
    sizeWanted_[pane] = true;
    SizeFirstOpenings();
}

// A first opening takes two fifths of the window's side (or the plot's stored size), as far as the
// grid's room allows; a pane opened by the settings before the window shows is sized once it does.
void SidePanes::SizeFirstOpenings() {
    // A request stays pending until docks_ is visible; KeepGridRoom calls this again after the
    // first resize.
    if (!docks_->isVisible()) return;
    for (Pane pane : {Plot, Part}) {
        if (!std::exchange(sizeWanted_[pane], false) || !IsOpen(pane)) continue;
        QDockWidget* dock = panes_[pane].dock;
        const Qt::Orientation along = Below(docks_->dockWidgetArea(dock)) ? Qt::Vertical : Qt::Horizontal;
        const int whole = along == Qt::Vertical ? docks_->height() : docks_->width();
        // With docks_ 1000 pixels wide and the pane beside the grid, the size is 400; a stored
        // plot size of 350 is used instead. resizeDocks still stays within the caps.
        const int size = pane == Plot && plotSize_ > 0 ? plotSize_ : whole * 2 / 5;
        docks_->resizeDocks({dock}, {size}, along);
    }
}

void SidePanes::SetBelow(Pane pane, bool below) {
    QDockWidget* dock = panes_[pane].dock;
    // A floating pane is docked into the chosen area.
    dock->setFloating(false);
    docks_->addDockWidget(below ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea, dock);
    panes_[pane].below->setChecked(below);
    KeepGridRoom();
}

// Example: frozen columns 150 wide and the next three visible ones 80 each give 390, plus a scroll
// bar of 15 and a frame of 2, which is 407. In a 1500-wide area a third is 500, so the width is
// 500. The height is 25 + 10 × 22 + 15 + 2 = 262, clamped to the area.
QSize SidePanes::GridRoom(QSize area) const {
    const QHeaderView* titles = grid_.horizontalHeader();
    int columns = grid_.FrozenWidth();
    int counted = 0;
    // Visual order gives the columns seen right after the frozen ones; hidden columns are skipped
    // and do not count toward GridColumns.
    for (int visual = grid_.FrozenColumns(); visual < titles->count() && counted < GridColumns; ++visual) {
        const int col = titles->logicalIndex(visual);
        if (titles->isSectionHidden(col)) continue;
        columns += titles->sectionSize(col);
        ++counted;
    }
    const int frame = 2 * grid_.frameWidth();
    const int width = columns + grid_.verticalScrollBar()->sizeHint().width() + frame;
    const int height = titles->sizeHint().height() + GridRows * grid_.verticalHeader()->defaultSectionSize() +
                       grid_.horizontalScrollBar()->sizeHint().height() + frame;
    return {std::clamp(std::max(width, area.width() / 3), 0, area.width()),
            std::clamp(height, 0, area.height())};
}

void SidePanes::KeepGridRoom() {
    // Before the window is laid out its size is no measure: a restored layout keeps its sizes
    // until the first resize brings the real one.
    if (!docks_->isVisible()) {
        // The caps are lifted so that sizes from a restored layout are not cut before the real
        // window size is known.
        for (const Entry& entry : panes_)
            entry.dock->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return;
    }
    const QSize area = docks_->size();
    const QSize room = GridRoom(area);
    // Panes side by side share what the grid leaves; stacked or tabbed ones each may take all of it.
    std::set<int> besideAt, belowAt;
    std::set<Qt::DockWidgetArea> besideAreas, belowAreas;
    for (const Entry& entry : panes_) {
        if (entry.dock->isHidden() || entry.dock->isFloating()) continue;
        const Qt::DockWidgetArea where = docks_->dockWidgetArea(entry.dock);
        (Below(where) ? belowAt : besideAt).insert(Below(where) ? entry.dock->y() : entry.dock->x());
        (Below(where) ? belowAreas : besideAreas).insert(where);
    }
    const int separator = docks_->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, docks_);
    // Example: area 1200, room 500, two panes, separator 4 gives (1200 − 500 − 8) / 2 = 346. A
    // result below SmallestPane becomes 120.
    const auto share = [&](int whole, int kept, size_t panes) {
        const int count = int(std::max<size_t>(panes, 1));
        return std::max(SmallestPane, (whole - kept - count * separator) / count);
    };
    const int widest = share(area.width(), room.width(), std::max(besideAt.size(), besideAreas.size()));
    const int highest = share(area.height(), room.height(), std::max(belowAt.size(), belowAreas.size()));
    for (const Entry& entry : panes_) {
        QDockWidget& dock = *entry.dock;
        const bool docked = !dock.isFloating();
        const bool below = Below(docks_->dockWidgetArea(&dock));
        // Floating panes are never capped. A pane beside the grid is capped in width only, a pane
        // below it in height only.
        dock.setMaximumSize(docked && !below ? widest : QWIDGETSIZE_MAX,
                            docked && below ? highest : QWIDGETSIZE_MAX);
    }
    SizeFirstOpenings();
}

bool SidePanes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && (watched == docks_ || watched == &grid_))
        HandlerEdge::Run([&] { KeepGridRoom(); });
    return QObject::eventFilter(watched, event);
}

void SidePanes::NewReport() {
    plot_->NewReport();
    part_->NewReport();
}

void SidePanes::Load(SettingsReader& store, QStringList& ignored) {
    // The plot's columns by their titles: a name that is no column keeps the default.
    const QString xName = store.ReadString(PlotSection, QStringLiteral("X"), QString());
    const QString yNames = store.ReadString(PlotSection, QStringLiteral("Y"), QString());
    // An absent or empty name keeps the current X silently; a name that is no column is noted.
    std::optional<int> x = xName.isEmpty() ? std::optional<int>(plot_->XField()) : FieldOfName(xName);
    if (!x) {
        ignored << QStringLiteral("Plot/X: no such column");
        x = plot_->XField();
    }
    std::vector<int> ys;
    for (const QString& name : yNames.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const std::optional<int> y = FieldOfName(name.trimmed()))
            ys.push_back(*y);
        else
            ignored << QStringLiteral("Plot/Y: no such column");
    }
    // When no stored Y name is a column, the current Y fields stay.
    if (ys.empty()) ys = plot_->YFields();
    // Sorting then removing duplicates ignores the stored order and any repeats: "B,A,B" gives the
    // fields of A and B in field order.
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    plot_->SetColumns(*x, ys);
    // Only the value 1 turns lines on; any other value turns them off.
    plot_->SetLines(store.ReadInteger(PlotSection, QStringLiteral("Lines"), 0) == 1);

    // The place stored before panes kept a layout: below or beside, and the plot's size.
    const QSize screen = grid_.screen() ? grid_.screen()->availableGeometry().size() : QSize(1, 1);
    // The older place is applied first, so a stored Layout restored below can override it.
    const kiv::PlotPanePlace place = kiv::LoadPlotPanePlace(screen, ignored);
    if (place.below) SetBelow(Plot, true);
    plotSize_ = place.size;

    const QString layout = store.ReadString(PanesSection, QStringLiteral("Layout"), QString());
    if (!layout.isEmpty()) {
        const QByteArray state =
            QByteArray::fromBase64(layout.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // restoreState decides whether the data is a layout; a rejected or undecodable one is
        // noted. A restored layout marks both panes as opened before, so first-opening sizing
        // leaves its sizes alone.
        if (state.isEmpty() || !docks_->restoreState(state))
            ignored << QStringLiteral("Panes/Layout: not a pane layout");
        else
            everOpened_.fill(true); // the sizes are the user's
    }
    // A floating pane on a screen that is gone comes back beside the grid.
    for (Entry& entry : panes_) {
        if (!entry.dock->isFloating()) continue;
        const QRect frame = entry.dock->geometry();
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (std::none_of(screens.begin(), screens.end(),
                         [&](const QScreen* s) { return s->availableGeometry().intersects(frame); }))
            entry.dock->setFloating(false);
    }
    for (Pane pane : {Plot, Part}) {
        panes_[pane].below->setChecked(Below(docks_->dockWidgetArea(panes_[pane].dock)));
        const QString key = pane == Plot ? QStringLiteral("Plot") : QStringLiteral("PartView");
        // Hiding first makes SetOpen see a closed pane, so an open one goes through Opened even
        // when restoreState already showed it.
        panes_[pane].dock->setVisible(false);
        // Only the value 1 opens the pane; an absent value closes it.
        SetOpen(pane, store.ReadInteger(PanesSection, key, 0) == 1);
    }
    KeepGridRoom();
}

void SidePanes::Save(SettingsStore& store) const {
    // The layout is stored as Base64 text, which Load decodes and hands to restoreState.
    store.WriteString(PanesSection, QStringLiteral("Layout"),
                      QString::fromLatin1(docks_->saveState().toBase64()));
    store.WriteInteger(PanesSection, QStringLiteral("Plot"), IsOpen(Plot) ? 1 : 0);
    store.WriteInteger(PanesSection, QStringLiteral("PartView"), IsOpen(Part) ? 1 : 0);
    store.WriteString(PlotSection, QStringLiteral("X"), FieldName(plot_->XField()));
    QStringList ys;
    for (int field : plot_->YFields())
        ys << FieldName(field);
    // Y is kept as comma-joined titles; Load splits them on commas and trims each one.
    store.WriteString(PlotSection, QStringLiteral("Y"), ys.join(QLatin1Char(',')));
    store.WriteInteger(PlotSection, QStringLiteral("Lines"), plot_->Lines() ? 1 : 0);
}
