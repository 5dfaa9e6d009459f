#pragma once

#include "MeasurementTable.h"
#include "PaneWork.h"
#include "PlotPicture.h"
#include "RowSelection.h"

#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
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
//
// Like the part view it reads the rows on the window's thread in paced steps and sorts and draws
// each picture of many points on a thread of its own (PaneWork), from its own copy of the points;
// the canvas shows the last finished picture. Rows appended are read alone, and the view fits
// again only when one of their points falls outside it; the current row's frames are found from
// the row alone, so moving the cursor draws nothing else again.
class PlotPane : public QWidget {
    Q_OBJECT
  public:
    // Up to this many points a picture, or a rectangle's rows, is made at once, on the window's thread.
    static constexpr size_t SynchronousLimit = 200'000;
    // While reading, a first picture of the points read so far is shown after this long, the next
    // after four times as long, and so on.
    static constexpr int ProgressPictureMilliseconds = 1000;

    explicit PlotPane(const MeasurementTable& table, QWidget* parent = nullptr);
    ~PlotPane() override;

    // The table's shown rows changed as a whole (a load, a filter): plots them anew. Postponed
    // while the pane is hidden.
    void ReloadRows();
    // Shown rows [firstShown, firstShown + count) were added behind the others.
    void AppendRows(size_t firstShown, size_t count);
    // Highlights the points of these table rows, and frames the current row's.
    void ShowSelection(const RowSelection& selection, size_t currentTableRow);
    void ShowSelection(const RowSelection& selection);
    void ShowCurrentRow(size_t currentTableRow);

    // The columns by field index (0 ROWNO .. 27); plots anew.
    void SetColumns(int xField, std::vector<int> yFields);
    void SetLines(bool lines);
    int XField() const { return points_->XField(); }
    const std::vector<int>& YFields() const { return points_->YFields(); }
    bool Lines() const { return lines_; }
    // A new report: every type shows again and the view fits what it reads.
    void NewReport();
    // Shows every point.
    void FitAll();
    // Writes the picture as drawn into a .png, .svg or .pdf file (SavePlotPicture); WriteError
    // with the German reason when that fails.
    void SavePicture(const std::string& pathUtf8);

    // The plot of the picture shown (empty before the first).
    const Plot& CurrentPlot() const;
    // What the canvas draws now, in its own pixels.
    std::vector<PlotOp> DrawnOps() const;
    QWidget* Canvas() const;
    // The hover line: ROWNO, TYPE, FEATNAME and the two values of the point under the pointer.
    QString HoverText() const;
    // Whether every row is read, the picture shows the view as it now stands, and no rectangle is
    // being worked out.
    bool Settled() const;

    // What the pane has done so far, for telling work of the whole report from work of a change.
    struct WorkCounts {
        size_t pointsFitted = 0; // looked at on the window's thread to fit the view to them
        size_t pointsSorted = 0; // sorted into pixels, on whichever thread
        size_t pictures = 0;     // pictures asked for (made at once or on the pane's thread)
    };
    WorkCounts Work() const;

  signals:
    // A click on a point: the table row of the point drawn on top there.
    void rowPicked(size_t tableRow);
    // A rectangle dragged over the plot: every table row with a point inside.
    void rowsSelected(kiv::RowSelection rows);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    friend class PlotCanvas;
    struct Job;
    struct Result;
    // Where the points of each type lie, so that fitting the view needs none of them again.
    struct Extent {
        double lowX = 0, highX = 0, lowY = 0, highY = 0;
        bool any = false;
    };

    PaneWork::Step ReadStep(size_t rows);
    bool Extend(size_t firstPoint);
    void Fit();
    void ViewChanged();
    void MoveView(const std::function<void(PlotAxes&)>& change);
    void ToggleGroup(int group);
    PaneWork::Picture MakePicture();
    static Result Make(const Job& job, std::atomic<size_t>& sorted);
    void Show(Result result);
    void Hover(const QPoint& at);
    void ChooseY(int field, bool on);
    QMenu* MakeContextMenu();
    void SaveWithDialog();

    const MeasurementTable& table_;
    std::shared_ptr<PlotPoints> points_;  // read so far
    uint64_t generation_ = 0;             // which reading points_ is of
    size_t readTo_ = 0;                   // shown rows read into points_
    std::array<Extent, TypeGroupCount> extents_{};
    AxisRange xRange_{0, 1}, yRange_{0, 1}; // the view asked for
    PlotBins::HiddenGroups hidden_{};
    bool lines_ = false;
    bool stale_ = true;      // the rows changed while the pane was hidden
    bool fitted_ = true;     // shows everything: new rows outside the view fit it again
    bool fitWhileReading_ = false; // a reload fits to what it reads, whether inside or not
    bool anew_ = true;       // the next picture needs the points or the view anew, not only the selection
    QElapsedTimer sincePicture_;
    qint64 progressInterval_ = ProgressPictureMilliseconds;
    size_t pointsFitted_ = 0;
    std::atomic<size_t> pointsSorted_{0};
    std::shared_ptr<const RowSelection> selection_ = std::make_shared<const RowSelection>();
    std::optional<size_t> currentRow_;

    std::shared_ptr<const Plot> shown_; // the picture shown
    uint64_t shownGeneration_ = 0;
    std::shared_ptr<Plot> spare_;       // one shown before, brought up to date for the next
    uint64_t spareGeneration_ = 0;
    std::vector<PlotOp> ops_;           // the shown picture's
    std::vector<PlotOp> currentOps_;    // the current row's frames over it

    QComboBox* xBox_ = nullptr;
    QToolButton* yButton_ = nullptr;
    QCheckBox* linesBox_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* hover_ = nullptr;
    PlotCanvas* canvas_ = nullptr;
    PaneWork* work_ = nullptr; // deleted first of all: it waits for what its threads still work out
};

} // namespace kiv
