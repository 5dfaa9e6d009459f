#pragma once

#include "MeasurementTable.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QAction;
class QSplitter;
class QStatusBar;
class QToolButton;
class TyornDBGrid;

namespace kiv {
class PlotPane;
}

// Opens and closes the plot pane: "Plot" in the grid's context menu (F9, window-wide) and a small
// toggle in the status bar. The pane and the splitter that puts it beside or below the grid are
// made when the plot is first opened, so until then the window is exactly as it was. Where the
// pane sits and how large it is live in the settings store.
class PlotPaneSwitch : public QObject {
    Q_OBJECT
  public:
    // `link` connects a newly made pane to whoever owns the rows and the selection.
    PlotPaneSwitch(TyornDBGrid& grid, QStatusBar& statusBar, const kiv::MeasurementTable& table,
                   std::function<void(kiv::PlotPane&)> link);

    QAction* Toggle() const { return toggle_; }
    QToolButton* StatusToggle() const { return statusToggle_; }
    bool IsOpen() const;
    void SetOpen(bool open);
    // nullptr until the plot is first opened.
    kiv::PlotPane* Pane() const { return pane_; }
    QSplitter* Splitter() const { return splitter_; }

  private:
    void MakePane();
    void SetBelow(bool below);
    void SavePlace();

    TyornDBGrid& grid_;
    QStatusBar& statusBar_;
    const kiv::MeasurementTable& table_;
    std::function<void(kiv::PlotPane&)> link_;
    QAction* toggle_ = nullptr;
    QAction* below_ = nullptr;
    QToolButton* statusToggle_ = nullptr;
    QSplitter* splitter_ = nullptr;
    kiv::PlotPane* pane_ = nullptr;
    QTimer saveLater_;
};
