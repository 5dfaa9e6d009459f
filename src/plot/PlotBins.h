#pragma once

#include "LargeMemory.h"
#include "PlotAxes.h"
#include "PlotPoints.h"
#include "RowSelection.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kiv {

// The points of a plot sorted into the pixels of its area, each pixel keeping which points lie
// there in point (so table-row) order, so that a pick or a rectangle finds every row at any
// density. Built anew for every change of the axes, the size or the hidden types.
class PlotBins {
  public:
    using HiddenGroups = std::array<bool, TypeGroupCount>;

    // Sorts the points inside the axes' ranges whose type group is not hidden, on up to `threads`
    // threads (0: the machine's cores, at most 8).
    void Build(const PlotPoints& points, const PlotAxes& axes, const HiddenGroups& hidden, unsigned threads = 0);
    // Sorts the points added behind the others since they were sorted in, in the same axes, in
    // time of the points added since the last Build: they are kept apart (a list by pixel, then
    // point) and count as lying on top of the ones Build sorted, as they would there.
    void Append(const PlotPoints& points);
    // Points sorted in so far: by Build, and by Append behind them.
    size_t SortedTo() const { return sortedTo_; }
    size_t AppendedCount() const { return appended_.size(); }

    const PlotAxes& Axes() const { return axes_; }
    // The points Build sorted into the area's pixel (column, row), in point order; the last one is
    // drawn on top unless an appended point lies there too.
    std::span<const uint32_t> PointsAt(int column, int row) const;
    // The point drawn on top in the area's pixel (column, row).
    std::optional<uint32_t> TopAt(int column, int row) const;
    // Per pixel of the area, row by row: 1 + the type group of the point drawn on top, or 0 for
    // none, in one pass without a branch per pixel.
    void TopGroups(const PlotPoints& points, uint8_t* cells) const;
    size_t BinnedCount() const { return entries_.size() + appended_.size(); }
    // The pixel a point lies in, as column + row * width, or nullopt outside or hidden.
    // Inline: the sorting works it out for every point.
    std::optional<uint32_t> BinOf(const PlotPoints& points, size_t point) const {
        if (hidden_[size_t(points.Group(point))]) return std::nullopt;
        const std::optional<int> column = axes_.ColumnOf(points.X(point));
        if (!column) return std::nullopt;
        const std::optional<int> row = axes_.RowOf(points.Y(point));
        if (!row) return std::nullopt;
        return uint32_t(*column + *row * axes_.Width());
    }

    // The point drawn on top in the occupied pixel nearest to (px, py) (picture pixels) within
    // `radius` pixels; nullopt when there is none.
    std::optional<size_t> Pick(double px, double py, int radius) const;
    // Every table row with a point in the picture's pixels [left, right) x [top, bottom).
    RowSelection RowsIn(const PlotPoints& points, CellRect rect) const;

  private:
    static constexpr uint32_t NoBin = UINT32_MAX;
    static void PixelsOf(const double* xs, const double* ys, size_t count, const PlotAxes& axes, uint32_t* bins);

    PlotAxes axes_;
    HiddenGroups hidden_{};
    // Kept from one build to the next, so that a zoom or an orbit step touches no new pages.
    LargeBuffer<uint32_t> bandCounts_;
    LargeBuffer<uint32_t> pointBins_; // per point: its pixel, or NoBin
    LargeBuffer<uint64_t> banded_;    // pixel << 32 | point, by bands of pixels
    LargeBuffer<uint32_t> start_;   // per pixel, where its points begin in entries_; one more at the end
    LargeBuffer<uint32_t> entries_; // point indexes, pixel by pixel
    size_t sortedTo_ = 0;
    std::vector<uint64_t> appended_; // pixel << 32 | point of the points appended since Build, in order
};

} // namespace kiv
