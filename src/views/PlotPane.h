#pragma once

#include "MeasurementTable.h"
#include "PlotPicture.h"
#include "RowSelection.h"

#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QRubberBand;
class QToolButton;

namespace kiv {

class PlotCanvas;

// The plot of a report's shown rows beside the grid: X and Y column choice, points or lines,
// colours by element type with a legend, zoom, pan, fit, and saving the picture. It knows the
// table and nothing of the window: whoever owns the rows tells it when they change and what is
// selected, and hears which rows the user picked.
class PlotPane : public QWidget {
    Q_OBJECT
  public:
    explicit PlotPane(const MeasurementTable& table, QWidget* parent = nullptr);
    ~PlotPane() override;

    // The table's shown rows changed as a whole (a load, a filter): plots them anew. Postponed
    // while the pane is hidden.
    void ReloadRows();
    // Shown rows [firstShown, firstShown + count) were added behind the others.
    void AppendRows(size_t firstShown, size_t count);
    // Highlights the points of these table rows, and frames the current row's.
    void ShowSelection(const RowSelection& selection, size_t currentTableRow);

    // The columns by field index (0 ROWNO .. 27); plots anew.
    void SetColumns(int xField, std::vector<int> yFields);
    void SetLines(bool lines);
    // Shows every point.
    void FitAll();
    // Writes the picture as drawn into a .png, .svg or .pdf file (SavePlotPicture); WriteError
    // with the German reason when that fails.
    void SavePicture(const std::string& pathUtf8);

    const Plot& CurrentPlot() const { return plot_; }
    // What the canvas draws now, in its own pixels.
    std::vector<PlotOp> DrawnOps() const;
    QWidget* Canvas() const;
    // The hover line: ROWNO, TYPE, FEATNAME and the two values of the point under the pointer.
    QString HoverText() const;

  signals:
    // A click on a point: the table row of the point drawn on top there.
    void rowPicked(size_t tableRow);
    // A rectangle dragged over the plot: every table row with a point inside.
    void rowsSelected(kiv::RowSelection rows);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    friend class PlotCanvas;
    void Replot();
    void Changed();
    void Hover(const QPoint& at);
    void ChooseY(int field, bool on);
    QMenu* MakeContextMenu();
    void SaveWithDialog();

    const MeasurementTable& table_;
    Plot plot_;
    bool stale_ = true;      // the rows changed while the pane was hidden
    bool fitted_ = true;     // shows everything: a reload fits again
    RowSelection selection_;
    std::optional<size_t> currentRow_;
    QComboBox* xBox_ = nullptr;
    QToolButton* yButton_ = nullptr;
    QCheckBox* linesBox_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* hover_ = nullptr;
    PlotCanvas* canvas_ = nullptr;
};

} // namespace kiv
