#pragma once

#include "MeasurementTable.h"
#include "PaneWork.h"
#include "PartFrame.h"
#include "RowSelection.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;

namespace kiv {

class PartCanvas;

// The measured features in space beside the grid: standard views, orbit, pan, zoom, fit, colours
// by element type with a legend, an axes triad, and saving the picture. Like the plot pane it
// knows the table and nothing of the window: whoever owns the rows tells it when they change and
// what is selected, and hears which rows the user picked.
//
// The features are read from the table on every core in steps between events (the table changes
// only on the window's thread, so it is read there), each picture is projected, sorted into pixels
// and drawn on a thread of its own once there are many, and so is a rectangle's selection
// (PaneWork, which the plot shares); the canvas shows the last finished picture meanwhile, so no
// step holds the window up for long.
class PartPane : public QWidget {
    Q_OBJECT
  public:
    // Up to this many features a picture, or a rectangle's rows, is made at once, on the window's thread.
    static constexpr size_t SynchronousLimit = 200'000;
    // Shown rows are read one step a turn of the event loop, each step as many as ReadPace says
    // fit, so a busy machine reads fewer per turn rather than holding the window up longer.
    // While reading, a picture of the features read so far is shown this often.
    static constexpr int ProgressPictureMilliseconds = 250;

    explicit PartPane(const MeasurementTable& table, QWidget* parent = nullptr);
    ~PartPane() override;

    // The table's shown rows changed as a whole (a load, a filter). Postponed while hidden.
    void ReloadRows();
    // Shown rows [firstShown, firstShown + count) were added behind the others.
    void AppendRows(size_t firstShown, size_t count);
    // Highlights the features of these table rows, and the current row's larger.
    void ShowSelection(const RowSelection& selection, size_t currentTableRow);
    void ShowSelection(const RowSelection& selection);
    // Draws the current row's features alone again, never the selection's.
    void ShowCurrentRow(size_t currentTableRow);

    void SetView(PartViewKind kind);
    // A new report: the view starts at its iso view, fitted to what it reads.
    void NewReport();
    void FitAll();
    // Turns, moves or zooms the view as the mouse does (drag pixels; zoom factor above 1 enlarges).
    void Orbit(double dx, double dy);
    void Pan(double dx, double dy);
    void ZoomAt(double px, double py, double factor);
    // Writes the picture as drawn into a .png, .svg or .pdf file (SavePlotPicture); WriteError
    // with the German reason when that fails.
    void SavePicture(const std::string& pathUtf8);

    // Selects the rows of the features of the shown picture inside the rectangle (right and bottom
    // exclusive) as a dragged rectangle does: rowsSelected follows, at once or from another thread
    // when there are many; a newer rectangle or a reload drops an older one still being worked out.
    void SelectRectangle(CellRect rect);

    // Whether every row is read, the picture shows the view as it now stands, and no rectangle is
    // being worked out.
    bool Settled() const;
    const PartCamera& Camera() const { return camera_; }
    // The picture shown now, and its drawing operations.
    const PartFrame* ShownFrame() const { return frame_.get(); }
    std::vector<PlotOp> DrawnOps() const;
    QWidget* Canvas() const;
    // The hover line: ROWNO, TYPE, FEATNAME, X, Y, Z of the feature under the pointer.
    QString HoverText() const;

  signals:
    // A click on a feature: the table row of the one drawn on top there.
    void rowPicked(size_t tableRow);
    // A rectangle dragged over the view: every table row with a feature centre inside.
    void rowsSelected(kiv::RowSelection rows);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    friend class PartCanvas;
    struct Job;
    struct Result;

    PaneWork::Step ReadSlice(size_t rows);
    void ViewChanged();
    void RequestPicture(bool project);
    PaneWork::Picture MakePicture();
    void Finished(std::shared_ptr<Result> result);
    void FrameCurrentRow();
    static std::shared_ptr<Result> Run(const Job& job);
    void Hover(const QPoint& at);
    QMenu* MakeContextMenu();
    void SaveWithDialog();

    const MeasurementTable& table_;
    std::shared_ptr<PartPoints> points_;
    size_t readTo_ = 0;           // shown rows read into points_
    QElapsedTimer sincePicture_;  // while reading: since the last picture was asked for
    bool stale_ = true;           // the rows changed while the pane was hidden
    bool fitted_ = true;          // shows everything: new rows fit again
    PartCamera camera_;
    std::shared_ptr<const RowSelection> selection_ = std::make_shared<const RowSelection>();
    std::optional<size_t> currentRow_;

    std::shared_ptr<const PartFrame> frame_; // the picture shown
    std::shared_ptr<PartFrame> spare_;       // one shown before, made again in place
    std::shared_ptr<const PartPoints> framePoints_; // the features it shows
    std::vector<PlotOp> ops_;
    std::vector<PlotOp> currentOps_; // the current row's features over it
    bool project_ = false; // the next picture needs the features projected anew

    QLabel* note_ = nullptr;
    QLabel* hover_ = nullptr;
    PartCanvas* canvas_ = nullptr;
    PaneWork* work_ = nullptr; // deleted first of all: it waits for what its threads still work out
};

} // namespace kiv
