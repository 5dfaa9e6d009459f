#pragma once

#include "MeasurementTable.h"
#include "PartFrame.h"
#include "RowSelection.h"

#include <QThreadPool>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QTimer;

namespace kiv {

class PartCanvas;

// The measured features in space beside the grid: standard views, orbit, pan, zoom, fit, colours
// by element type with a legend, an axes triad, and saving the picture. Like the plot pane it
// knows the table and nothing of the window: whoever owns the rows tells it when they change and
// what is selected, and hears which rows the user picked.
//
// The features are read from the table in slices between events, and each picture is projected,
// sorted into pixels and drawn on a thread of its own once there are many; the canvas shows the
// last finished picture meanwhile, so no step holds the window up for long.
class PartPane : public QWidget {
    Q_OBJECT
  public:
    // Up to this many features a picture is made at once, on the window's thread.
    static constexpr size_t SynchronousLimit = 200'000;
    // Shown rows are read in steps of this many, for up to SliceMilliseconds per turn of the event
    // loop, so a busy machine reads fewer per turn rather than holding the window up longer.
    static constexpr size_t RowsPerSlice = 5'000;
    static constexpr int SliceMilliseconds = 40;

    explicit PartPane(const MeasurementTable& table, QWidget* parent = nullptr);
    ~PartPane() override;

    // The table's shown rows changed as a whole (a load, a filter). Postponed while hidden.
    void ReloadRows();
    // Shown rows [firstShown, firstShown + count) were added behind the others.
    void AppendRows(size_t firstShown, size_t count);
    // Highlights the features of these table rows, and the current row's larger.
    void ShowSelection(const RowSelection& selection, size_t currentTableRow);

    void SetView(PartViewKind kind);
    void FitAll();
    // Turns, moves or zooms the view as the mouse does (drag pixels; zoom factor above 1 enlarges).
    void Orbit(double dx, double dy);
    void Pan(double dx, double dy);
    void ZoomAt(double px, double py, double factor);
    // Writes the picture as drawn into a .png, .svg or .pdf file; false when that fails.
    bool SavePicture(const QString& path);

    // Whether every row is read and the picture shows the view as it now stands.
    bool Settled() const;
    const PartCamera& Camera() const { return camera_; }
    // The picture shown now, and its drawing operations.
    const PartFrame* ShownFrame() const { return frame_.get(); }
    const std::vector<PlotOp>& DrawnOps() const { return ops_; }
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

    void ReadSlice();
    void ViewChanged();
    void RequestPicture(bool project);
    void StartJob();
    void Finished(std::shared_ptr<Result> result);
    static std::shared_ptr<Result> Run(const Job& job);
    void WaitForJob();
    void Hover(const QPoint& at);
    QMenu* MakeContextMenu();
    void SaveWithDialog();

    const MeasurementTable& table_;
    std::shared_ptr<PartPoints> points_;
    size_t readTo_ = 0;           // shown rows read into points_
    bool stale_ = true;           // the rows changed while the pane was hidden
    bool fitted_ = true;          // shows everything: new rows fit again
    PartCamera camera_;
    RowSelection selection_;
    std::optional<size_t> currentRow_;

    std::shared_ptr<const PartFrame> frame_; // the picture shown
    std::shared_ptr<PartFrame> spare_;       // one shown before, made again in place
    std::shared_ptr<const PartPoints> framePoints_; // the features it shows
    std::vector<PlotOp> ops_;
    bool running_ = false;
    bool wanted_ = false;  // a picture is asked for that no running job makes
    bool project_ = false; // ... and it needs the features projected anew
    QThreadPool pool_;

    QTimer* reader_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* hover_ = nullptr;
    PartCanvas* canvas_ = nullptr;
};

} // namespace kiv
