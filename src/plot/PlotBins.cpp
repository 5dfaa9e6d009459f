#include "PlotBins.h"

#include "RunTasks.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace kiv {

std::optional<uint32_t> PlotBins::BinOf(const PlotPoints& points, size_t point) const {
    if (hidden_[size_t(points.Group(point))]) return std::nullopt;
    const std::optional<int> column = axes_.ColumnOf(points.X(point));
    if (!column) return std::nullopt;
    const std::optional<int> row = axes_.RowOf(points.Y(point));
    if (!row) return std::nullopt;
    return uint32_t(*column + *row * axes_.Width());
}

void PlotBins::Build(const PlotPoints& points, const PlotAxes& axes, const HiddenGroups& hidden, unsigned threads) {
    axes_ = axes;
    hidden_ = hidden;
    const size_t bins = size_t(std::max(axes.Width(), 0)) * size_t(std::max(axes.Height(), 0));
    const size_t count = points.Size();
    if (!threads) threads = MachineTaskThreads();
    // Parts of at least a million points each keep their own counts: a count per part and pixel.
    const size_t parts = std::clamp<size_t>(count / (1 << 20), 1, threads);
    const size_t perPart = (count + parts - 1) / parts;
    std::vector<std::vector<uint32_t>> counts(parts);
    std::atomic<bool> stop{false};
    RunTasks(parts, threads, stop, [&](size_t p) {
        std::vector<uint32_t>& mine = counts[p];
        mine.assign(bins, 0);
        const size_t end = std::min(count, (p + 1) * perPart);
        for (size_t i = p * perPart; i < end; ++i)
            if (const auto bin = BinOf(points, i)) ++mine[*bin];
    });
    // Each part's points go after the earlier parts' in every pixel, so each pixel stays in point order.
    start_.assign(bins + 1, 0);
    uint32_t total = 0;
    for (size_t bin = 0; bin < bins; ++bin) {
        start_[bin] = total;
        for (size_t p = 0; p < parts; ++p) {
            const uint32_t n = counts[p][bin];
            counts[p][bin] = total;
            total += n;
        }
    }
    start_[bins] = total;
    entries_.resize(total);
    RunTasks(parts, threads, stop, [&](size_t p) {
        std::vector<uint32_t>& next = counts[p];
        const size_t end = std::min(count, (p + 1) * perPart);
        for (size_t i = p * perPart; i < end; ++i)
            if (const auto bin = BinOf(points, i)) entries_[next[*bin]++] = uint32_t(i);
    });
}

std::span<const uint32_t> PlotBins::PointsAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= axes_.Width() || row >= axes_.Height() || start_.empty()) return {};
    const size_t bin = size_t(column) + size_t(row) * size_t(axes_.Width());
    return {entries_.data() + start_[bin], entries_.data() + start_[bin + 1]};
}

std::optional<size_t> PlotBins::Pick(double px, double py, int radius) const {
    const CellRect& area = axes_.Area();
    const int column = int(std::floor(px)) - area.Left;
    const int row = int(std::floor(py)) - area.Top;
    std::optional<size_t> best;
    int bestDistance = radius * radius + 1;
    for (int r = row - radius; r <= row + radius; ++r)
        for (int c = column - radius; c <= column + radius; ++c) {
            const int distance = (r - row) * (r - row) + (c - column) * (c - column);
            if (distance >= bestDistance) continue;
            const auto there = PointsAt(c, r);
            if (there.empty()) continue;
            best = there.back();
            bestDistance = distance;
        }
    return best;
}

RowSelection PlotBins::RowsIn(const PlotPoints& points, CellRect rect) const {
    const CellRect& area = axes_.Area();
    const int left = std::max(rect.Left, area.Left) - area.Left;
    const int right = std::min(rect.Right, area.Right) - area.Left;
    const int top = std::max(rect.Top, area.Top) - area.Top;
    const int bottom = std::min(rect.Bottom, area.Bottom) - area.Top;
    // Marks the points, then reads them in point order, which is table-row order: no sort.
    std::vector<bool> inside(points.Size());
    size_t marked = 0;
    for (int r = top; r < bottom; ++r)
        for (int c = left; c < right; ++c)
            for (uint32_t point : PointsAt(c, r)) {
                inside[point] = true;
                ++marked;
            }
    std::vector<size_t> rows;
    rows.reserve(marked);
    for (size_t i = 0; i < inside.size() && rows.size() < marked; ++i)
        if (inside[i]) rows.push_back(points.TableRow(i));
    return RowSelection::FromSortedRows(rows);
}

} // namespace kiv
