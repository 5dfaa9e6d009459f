#pragma once

#include "Color.h"
#include "DrawOp.h"
#include "PlotBins.h"
#include "PlotPoints.h"
#include "RowSelection.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kiv {

enum class PlotOpKind : uint8_t {
    Fill,     // fill rect
    Frame,    // a one-pixel outline just inside rect
    Line,     // from (x1, y1) to (x2, y2), one pixel wide
    Polyline, // through path's points (x, y pairs), one pixel wide, clipped to rect
    Markers,  // a square of markerSize pixels centred on each marker's pixel (the markers', then the
              // raster's in its order), clipped to rect
    Text      // text (UTF-8) with its top at y, its left, centre or right at x as anchor says
};
enum class TextAnchor : uint8_t { Left, Center, Right };

struct PlotMarker {
    int x = 0;
    int y = 0;
    Color color = 0;
};

// Markers as dense as pixels, one byte per pixel of an area, row by row: 0 for none, else 1 + the
// index of the marker's colour. A fraction of the list of markers it replaces, and filled in one
// pass over the pixels.
struct MarkerRaster {
    CellRect area;
    std::vector<Color> colors;
    LargeBuffer<uint8_t> cells;

    int Width() const { return area.Right - area.Left; }
    int Height() const { return area.Bottom - area.Top; }
};

// Each pixel of the binned points' area in the type colour of its point drawn on top. Made in
// `kept` once no drawing holds it any more, so that drawing touches no new memory; else in a new
// raster, which `kept` then keeps.
std::shared_ptr<const MarkerRaster> TopGroupRaster(const PlotBins& bins, const PlotPoints& points,
                                                   std::shared_ptr<MarkerRaster>& kept);

// One step of drawing a plot, in the picture's pixels; colours are RGB.
struct PlotOp {
    PlotOpKind kind = PlotOpKind::Fill;
    Color color = 0;
    CellRect rect;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<float> path;
    int markerSize = 0;
    std::vector<PlotMarker> markers;
    std::shared_ptr<const MarkerRaster> raster; // more markers, drawn after `markers`
    std::string text;
    int x = 0, y = 0;
    TextAnchor anchor = TextAnchor::Left;
};

// Every marker of a Markers op, the raster's spelled out, in the order they are drawn.
std::vector<PlotMarker> AllMarkers(const PlotOp& op);

// The pictures' colours the part view shares with the plot.
constexpr Color PlotBackground = clWhite;
constexpr Color PlotLabelColor = MakeColor(0x30, 0x30, 0x30);
// Selected rows, in every view: a magenta no type colour comes near, so a selection never reads
// as a type (the orange it replaced was all but the colour of LN).
constexpr Color PlotSelectionColor = MakeColor(0xFF, 0x00, 0xFF);
// One operation each, as the pictures build them.
PlotOp FillOp(CellRect rect, Color color);
PlotOp FrameOp(CellRect rect, Color color);
PlotOp LineOp(int x1, int y1, int x2, int y2, Color color);
PlotOp TextOp(int x, int y, TextAnchor anchor, std::string text, Color color);

// The colour of a type group's points and legend entry.
Color TypeGroupColor(int group);
// A count with "," between thousands: 1,234,567.
std::string GroupedCount(size_t count);

// One plot as a picture of a given size: its points, the shown ranges, the hidden types, the
// points sorted into pixels, and what to draw. Every change of ranges, size or hidden types
// sorts the points again, so zooming in shows detail.
class Plot {
  public:
    static constexpr int MarkerSize = 3;
    static constexpr int PickRadius = 4;
    static constexpr int LegendWidth = 120;
    static constexpr int LegendLineHeight = 18;

    Plot() = default;
    explicit Plot(PlotPoints points) : points_(std::move(points)) {}

    const PlotPoints& Points() const { return points_; }
    // For adding a growing report's rows; Rebin (or a fit) afterwards.
    PlotPoints& MutablePoints() { return points_; }
    void SetPoints(PlotPoints points);

    // The picture's size; keeps the ranges.
    void Resize(int width, int height);
    int PictureWidth() const { return width_; }
    int PictureHeight() const { return height_; }
    const PlotAxes& Axes() const { return bins_.Axes(); }
    const PlotBins& Bins() const { return bins_; }

    // Shows every visible point.
    void FitAll();
    void ZoomAt(double px, double py, double factor);
    void Pan(double dx, double dy);
    void SetRanges(AxisRange x, AxisRange y);
    void Rebin();
    // Starts again from no points of these columns, to be added with MutablePoints().
    void ClearPoints(int xField, std::vector<int> yFields);
    // Shows the points at this size, in these ranges, with these types hidden: when none of that
    // changed since the points were last sorted into pixels, only the points added since are
    // (PlotBins::Append), else all again. Returns how many points it sorted.
    size_t Show(int width, int height, AxisRange x, AxisRange y, const PlotBins::HiddenGroups& hidden);

    void SetLines(bool lines) { lines_ = lines; }
    bool Lines() const { return lines_; }
    void SetGroupHidden(int group, bool hidden);
    bool GroupHidden(int group) const { return hidden_[size_t(group)]; }
    const PlotBins::HiddenGroups& HiddenGroups() const { return hidden_; }

    // The table row of the point drawn on top nearest to (px, py), if any lies within PickRadius.
    // Nothing while the points have been cut back and not yet sorted again.
    std::optional<size_t> PickPoint(double px, double py) const {
        const std::optional<size_t> point = bins_.Pick(px, py, PickRadius);
        return point && *point < points_.Size() ? point : std::nullopt;
    }
    std::optional<size_t> PickRow(double px, double py) const;
    // Every table row with a point inside the rectangle (picture pixels, right and bottom exclusive).
    RowSelection RowsIn(CellRect rect) const { return bins_.RowsIn(points_, rect); }
    // The type group whose legend entry is at (x, y).
    std::optional<int> LegendGroupAt(int x, int y) const;
    // "1,234 values not numbers", or empty when every value was a number.
    std::string SkippedNote() const;

    // What to draw: the axes, the points (and lines), the selected rows' points highlighted, the
    // current row's points framed, the legend and the note.
    std::vector<PlotOp> Draw(const RowSelection& selection = {}, std::optional<size_t> currentRow = {}) const;
    // The frames around a table row's points, as Draw gives them: found from the row alone.
    std::vector<PlotOp> CurrentRowFrames(size_t row) const;

  private:
    CellRect AreaFor(int width, int height) const;
    std::vector<int> LegendGroups() const;
    void AddLines(std::vector<PlotOp>& ops) const;

    PlotPoints points_;
    PlotBins::HiddenGroups hidden_{};
    PlotBins bins_;
    // Kept for the next draw once no drawing holds it any more, so drawing touches no new memory.
    mutable std::shared_ptr<MarkerRaster> raster_;
    bool lines_ = false;
    int width_ = 1200;
    int height_ = 800;
};

} // namespace kiv
