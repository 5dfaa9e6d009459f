#pragma once

#include <QObject>
#include <QSize>
#include <QStringList>
#include <array>

class GridSessionLink;
class QAction;
class QDockWidget;
class QMainWindow;
class QStatusBar;
class QToolButton;
class QWidget;
class ReportSession;
class SettingsReader;
class SettingsStore;
class TyornDBGrid;

namespace kiv {
class PartPane;
class PlotPane;
} // namespace kiv

// The one owner of the views beside the grid (the plot, the part view): their toggles (the grid's
// context menu, a window-wide key, a status-bar button, the pane's own menu), where they sit, what
// the settings store keeps of them, and their link to the report session.
//
// The panes are dock widgets of a main window of their own that holds the grid as its centre, so
// the top bar and the status bar keep spanning the window: docked beside or below the grid, tabbed
// together or floated, the layout kept. Whatever the user does, the grid keeps its room (GridRoom):
// each docked pane's largest size is what that room leaves, so a pane yields to the grid, closing
// one gives its space back, and opening one never asks the window to grow.
class SidePanes : public QObject {
    Q_OBJECT
  public:
    enum Pane { Plot, Part };
    static constexpr int PaneCount = 2;
    // The least a docked pane can be made, so that a pane fits into any window.
    static constexpr int SmallestPane = 120;
    // Rows and scrolled columns the grid keeps beside its frozen ones.
    static constexpr int GridRows = 10;
    static constexpr int GridColumns = 3;

    // Puts the panes' main window where the grid was in its parent's layout, with the grid inside.
    SidePanes(TyornDBGrid& grid, QStatusBar& statusBar, ReportSession& session, GridSessionLink& gridLink,
              QWidget& window);

    QMainWindow& Docks() const { return *docks_; }
    QDockWidget& Dock(Pane pane) const { return *panes_[pane].dock; }
    kiv::PlotPane& PlotView() const { return *plot_; }
    kiv::PartPane& PartView() const { return *part_; }
    // Checked while the pane is open: "Plot" (F9) and "Part view" (Ctrl+Shift+V).
    QAction& Toggle(Pane pane) const { return *panes_[pane].toggle; }
    bool IsOpen(Pane pane) const;
    void SetOpen(Pane pane, bool open);
    // Docks the pane below the grid or beside it.
    void SetBelow(Pane pane, bool below);

    // The least the grid keeps of `area` (the panes' main window) while panes are docked: its
    // frozen columns and three more, or a third of the width, whichever is more, and ten rows with
    // the titles and the scroll bar; never more than the area itself.
    QSize GridRoom(QSize area) const;

    // The layout, the open panes and the plot's columns and lines, section "Panes" and "Plot";
    // a value out of range keeps its default and is added to the reader's notes via `ignored`.
    void Load(SettingsReader& store, QStringList& ignored);
    void Save(SettingsStore& store) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        QDockWidget* dock = nullptr;
        QAction* toggle = nullptr;
        QAction* below = nullptr;
        QToolButton* button = nullptr;
    };
    Entry MakePane(Pane pane, QWidget& content, const QString& name, const QKeySequence& keys,
                   const QString& tip, QWidget& window, QStatusBar& statusBar);
    void Opened(Pane pane);
    void KeepGridRoom();
    void SizeFirstOpenings();
    // A new report (not a reload nor a filter): the panes forget the last one's types and camera.
    void NewReport();

    TyornDBGrid& grid_;
    ReportSession& session_;
    GridSessionLink& gridLink_;
    QMainWindow* docks_ = nullptr;
    kiv::PlotPane* plot_ = nullptr;
    kiv::PartPane* part_ = nullptr;
    std::array<Entry, PaneCount> panes_{};
    std::array<bool, PaneCount> everOpened_{};
    std::array<bool, PaneCount> sizeWanted_{}; // opened for the first time, not yet sized
    int plotSize_ = 0;                         // the plot's stored width or height while no layout was kept
};
