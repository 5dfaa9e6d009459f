/*
 * Owns the plot toggle and makes the plot pane lazily. The constructor adds only a checkable F9
 * action, shared by the grid's context menu and a status-bar button, whose toggled signal drives
 * SetOpen. The first open calls MakePane, which reads the saved place, wraps the grid in a new
 * splitter where the grid was, adds the pane and hands it once to the link callback. Splitter
 * drags restart a half-second single-shot timer, so the place is saved once dragging stops, while
 * a change of side is saved at once.
 */
#include "PlotPaneSwitch.h"

#include "HandlerEdge.h"
#include "KivSettings.h"
#include "PlotPane.h"
#include "SettingsReader.h"
#include "YornDBControls.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>

PlotPaneSwitch::PlotPaneSwitch(TyornDBGrid& grid, QStatusBar& statusBar, const kiv::MeasurementTable& table,
                               std::function<void(kiv::PlotPane&)> link)
    : QObject(&grid), grid_(grid), statusBar_(statusBar), table_(table), link_(std::move(link)) {
    toggle_ = new QAction(QStringLiteral("Plot"), grid.window());
    toggle_->setObjectName(QStringLiteral("PlotToggle"));
    toggle_->setCheckable(true);
    toggle_->setShortcut(QKeySequence(Qt::Key_F9));
    toggle_->setShortcutContext(Qt::WindowShortcut);
    toggle_->setToolTip(QStringLiteral("Show or hide the plot of the shown rows (F9)"));
    // Adding the action to the window is what makes its window-wide shortcut active there.
    grid.window()->addAction(toggle_);
    HandlerEdge::Connect(toggle_, &QAction::toggled, this, [this](bool on) { SetOpen(on); });
    grid.ContextMenu()->addSeparator();
    grid.ContextMenu()->addAction(toggle_);

    statusToggle_ = new QToolButton(&statusBar);
    statusToggle_->setObjectName(QStringLiteral("PlotStatusToggle"));
    statusToggle_->setDefaultAction(toggle_);
    statusToggle_->setAutoRaise(true);
    // Clicking the status toggle leaves keyboard focus where it was.
    statusToggle_->setFocusPolicy(Qt::NoFocus);
    statusBar.addPermanentWidget(statusToggle_);

    saveLater_.setSingleShot(true);
    // Each restart pushes the save back 500 ms, so a drag writes the settings once.
    saveLater_.setInterval(500);
    HandlerEdge::Connect(&saveLater_, &QTimer::timeout, this, [this](auto&&...) { SavePlace(); });
}

bool PlotPaneSwitch::IsOpen() const {
    // Always false before the first open, since no pane exists yet.
    return pane_ && pane_->isVisible();
}

void PlotPaneSwitch::SetOpen(bool open) {
    if (open && !pane_) MakePane();
    if (pane_) pane_->setVisible(open);
    // Only a real change is set. When called directly, setChecked emits toggled, which re-enters
    // SetOpen with the same value and finds nothing left to change.
    if (toggle_->isChecked() != open) toggle_->setChecked(open);
    // Focus goes back to the grid rather than staying in a hidden pane.
    if (!open) grid_.setFocus();
}

void PlotPaneSwitch::MakePane() {
    QStringList ignored;
    const kiv::PlotPanePlace place = kiv::LoadPlotPanePlace(grid_.screen()->availableGeometry().size(), ignored);
    // The entries the loader set aside are reported in the status bar.
    SettingsReader::ShowNote(statusBar_, ignored);
    QWidget* holder = grid_.parentWidget();
    splitter_ = new QSplitter(place.below ? Qt::Vertical : Qt::Horizontal, holder);
    splitter_->setObjectName(QStringLiteral("PlotSplitter"));
    splitter_->setChildrenCollapsible(false);
    // The grid may already sit in the window's splitter of views (the part view's): the plot's
    // splitter takes the grid's place there.
    if (auto* views = qobject_cast<QSplitter*>(holder))
        views->insertWidget(views->indexOf(&grid_), splitter_);
    else
        delete holder->layout()->replaceWidget(&grid_, splitter_);
    // With the grid lifted out of its old place (in the layout case, the layout item that held it
    // is deleted), the grid becomes the splitter's first widget.
    splitter_->addWidget(&grid_);
    splitter_->show(); // a layout would show it only on the next turn of the event loop
    pane_ = new kiv::PlotPane(table_, splitter_);
    splitter_->addWidget(pane_);
    splitter_->setStretchFactor(0, 1);
    const int whole = place.below ? splitter_->height() : splitter_->width();
    // Without a saved size the pane takes two fifths: a splitter 1000 pixels wide gives the pane
    // 400 and the grid 600.
    const int size = place.size > 0 ? place.size : whole * 2 / 5;
    // The grid keeps at least one pixel even if the saved size fills the splitter.
    splitter_->setSizes({std::max(whole - size, 1), size});

    below_ = new QAction(QStringLiteral("Below the Grid"), pane_);
    below_->setCheckable(true);
    below_->setChecked(place.below);
    HandlerEdge::Connect(below_, &QAction::toggled, this, [this](bool below) { SetBelow(below); });
    pane_->addAction(below_);
    HandlerEdge::Connect(splitter_, &QSplitter::splitterMoved, this,
                         [this](auto&&...) { saveLater_.start(); });
    link_(*pane_);
}

void PlotPaneSwitch::SetBelow(bool below) {
    const int size = splitter_->sizes().value(1);
    splitter_->setOrientation(below ? Qt::Vertical : Qt::Horizontal);
    const int whole = below ? splitter_->height() : splitter_->width();
    // The pane keeps its size across the turn but at most four fifths of the new length. A pane
    // 700 wide moved below a grid 600 high becomes 480, leaving the grid 120.
    splitter_->setSizes({std::max(whole - size, 1), std::min(size, whole * 4 / 5)});
    SavePlace();
}

void PlotPaneSwitch::SavePlace() {
    if (!splitter_) return;
    // The place saved is the side (vertical means below) and the pane's size, the splitter's
    // second entry.
    kiv::SavePlotPanePlace({splitter_->orientation() == Qt::Vertical, splitter_->sizes().value(1)});
}
