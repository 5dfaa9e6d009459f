#pragma once

#include "MeasurementTableModel.h"

#include <QObject>

class TyornDBGrid;

namespace kiv {
class PlotPane;
}

// Links the plot pane and the grid both ways: the model's resets and added rows replot, the grid's
// selection and cursor light up their points; a picked point moves the grid's cursor to its row,
// a dragged rectangle selects its rows in the grid.
class PlotGridLink : public QObject {
  public:
    PlotGridLink(kiv::PlotPane& pane, TyornDBGrid& grid, MeasurementTableModel& model);

  private:
    void ShowGridSelection();
    // The shown row of a table row; -1 when the filter hides it.
    int ShownRow(size_t tableRow) const;

    kiv::PlotPane& pane_;
    TyornDBGrid& grid_;
    MeasurementTableModel& model_;
};
