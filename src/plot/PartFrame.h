#pragma once

#include "PartCamera.h"
#include "PartPoints.h"
#include "PlotBins.h"
#include "PlotPicture.h"
#include "RowSelection.h"

#include <optional>
#include <string>
#include <vector>

namespace kiv {

// One picture of the part view: the features' centres projected by a camera and sorted into the
// pixels of the view area (the plot's pixels that keep their rows), for picks, rectangles and what
// to draw. Made whole from the points and a camera, so another thread may make the next one while
// this one is shown.
class PartFrame {
  public:
    // More glyphs than this in the area are drawn as the plot draws its points: one dot a pixel.
    static constexpr size_t GlyphBudget = 4000;
    static constexpr int PickRadius = 5;
    static constexpr int FitMargin = 24;

    // The view area of a picture of this size: all of it but the legend on the right.
    static CellRect AreaFor(int width, int height);

    // Projects the first `count` points with the camera (whose area it sets) onto a picture of
    // width x height pixels. Reads nothing of the points beyond them, so rows may be added behind
    // them meanwhile; `skipped` feature rows without numbers are noted in the picture.
    void Build(const PartPoints& points, size_t count, size_t skipped, PartCamera camera, int width, int height);

    const PartCamera& Camera() const { return camera_; }
    int PictureWidth() const { return width_; }
    int PictureHeight() const { return height_; }
    size_t Count() const { return projected_.Size(); }
    // A point's centre in the picture (y down).
    double ScreenX(size_t point) const { return projected_.X(point); }
    double ScreenY(size_t point) const { return -projected_.Y(point); }
    // Whether the point's centre lies in the view area, so it is drawn.
    bool InView(size_t point) const { return bins_.BinOf(projected_, point).has_value(); }
    // Too many to draw one by one.
    bool Dense() const { return bins_.BinnedCount() > GlyphBudget; }

    // The point drawn on top nearest to (px, py) within PickRadius.
    std::optional<size_t> PickPoint(double px, double py) const { return bins_.Pick(px, py, PickRadius); }
    // Every table row with a feature centre inside the rectangle (right and bottom exclusive).
    RowSelection RowsIn(CellRect rect) const { return bins_.RowsIn(projected_, rect); }

    // The features of the frame's points as glyphs (or dots when dense), the selected rows' in the selection colour, the
    // current row's larger in that colour, the axes triad, the legend and the view's note. The
    // points are those the frame was built from (more may have been added behind them).
    std::vector<PlotOp> Draw(const PartPoints& points, const RowSelection& selection = {},
                             std::optional<size_t> currentRow = {}) const;
    // The current row's features as Draw gives them: found from the row alone.
    std::vector<PlotOp> CurrentRowOps(const PartPoints& points, size_t row) const;

  private:
    // `size` enlarges the fixed marks (the current row's); a feature with a size of its own is
    // drawn at that size in model units whatever `size` is.
    void AddGlyph(std::vector<PlotOp>& ops, PlotOp& dots, const PartPoints& points, size_t point, double size,
                  Color color) const;
    void AddScaleBar(std::vector<PlotOp>& ops) const;

    PartCamera camera_;
    int width_ = 1, height_ = 1;
    PlotPoints projected_; // x: the picture's x; y: minus the picture's y, so that up is up
    PlotBins bins_;
    // The dense picture's pixels, kept for the next drawing as the plot keeps its own.
    mutable std::shared_ptr<MarkerRaster> raster_;
    size_t skipped_ = 0;
};

} // namespace kiv
