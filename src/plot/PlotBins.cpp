#include "PlotBins.h"

#include "RunTasks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

namespace kiv {

namespace {

// The points worked out a chunk at a time: one pass the compiler turns into vector steps, then
// one for what it cannot (hidden types, counting), over numbers still in the cache.
constexpr size_t PointChunk = 4096;

} // namespace

// The pixel of each of `count` points as BinOf works it out for a visible one, to the last bit:
// the same expressions, without its branches, so that the compiler takes several points a step.
void PlotBins::PixelsOf(const double* xs, const double* ys, size_t count, const PlotAxes& axes, uint32_t* bins) {
    const double xLow = axes.X().low * 0.5, xSpan = axes.X().high * 0.5 - xLow;
    const double yLow = axes.Y().low * 0.5, ySpan = axes.Y().high * 0.5 - yLow;
    const int width = axes.Width(), height = axes.Height();
    const double columns = width, rows = height;
    for (size_t i = 0; i < count; ++i) {
        const double fx = (xs[i] * 0.5 - xLow) / xSpan;
        const double fy = (ys[i] * 0.5 - yLow) / ySpan;
        const bool inside = (fx >= 0) & (fx <= 1) & (fy >= 0) & (fy <= 1);
        const int32_t column = int32_t((inside ? fx : 0.0) * columns);
        const int32_t row = int32_t((inside ? 1 - fy : 0.0) * rows);
        const uint32_t bin = uint32_t((column < width - 1 ? column : width - 1) + (row < height - 1 ? row : height - 1) * width);
        bins[i] = inside ? bin : NoBin;
    }
}

// The points are sorted by pixel in two stable counting passes, so that no pass touches memory
// at random: first into bands of BandBins pixels (few enough counters to stay in the cache, few
// enough streams to write), then each band on its own, its counters fitting the first-level cache.
// Stable passes keep every pixel's points in point order.
void PlotBins::Build(const PlotPoints& points, const PlotAxes& axes, const HiddenGroups& hidden, unsigned threads) {
    constexpr unsigned BandShift = 12;
    constexpr size_t BandBins = size_t(1) << BandShift;
    axes_ = axes;
    hidden_ = hidden;
    const size_t bins = size_t(std::max(axes.Width(), 0)) * size_t(std::max(axes.Height(), 0));
    const size_t bands = (bins + BandBins - 1) / BandBins;
    const size_t count = points.Size();
    if (!threads) threads = MachineTaskThreads();
    // A small plot is not worth a thread. A few parts per thread, so that a thread the machine
    // holds back leaves its parts to the others.
    const size_t parts = count < (1 << 16) ? 1 : std::min<size_t>(size_t(threads) * 4, count >> 15);
    const size_t perPart = (count + parts - 1) / parts;
    std::atomic<bool> stop{false};

    // Per part and band: how many of the part's points lie there, then where the next one goes.
    bandCounts_.assign(parts * bands, 0);
    pointBins_.resize(count);
    const bool anyHidden = std::find(hidden.begin(), hidden.end(), true) != hidden.end();
    RunTasks(parts, threads, stop, [&](size_t p) {
        uint32_t* mine = bandCounts_.data() + p * bands;
        const size_t end = std::min(count, (p + 1) * perPart);
        for (size_t first = p * perPart; first < end; first += PointChunk) {
            const size_t last = std::min(end, first + PointChunk);
            PixelsOf(points.XValues() + first, points.YValues() + first, last - first, axes, pointBins_.data() + first);
            for (size_t i = first; i < last; ++i) {
                if (anyHidden && hidden[size_t(points.Group(i))]) pointBins_[i] = NoBin;
                if (const uint32_t bin = pointBins_[i]; bin != NoBin) ++mine[bin >> BandShift];
            }
        }
    });
    std::vector<uint32_t> bandStart(bands + 1);
    uint32_t total = 0;
    for (size_t band = 0; band < bands; ++band) {
        bandStart[band] = total;
        for (size_t p = 0; p < parts; ++p) {
            const uint32_t n = bandCounts_[p * bands + band];
            bandCounts_[p * bands + band] = total;
            total += n;
        }
    }
    if (bands) bandStart[bands] = total;
    banded_.resize(total);
    RunTasks(parts, threads, stop, [&](size_t p) {
        uint32_t* next = bandCounts_.data() + p * bands;
        const size_t end = std::min(count, (p + 1) * perPart);
        for (size_t i = p * perPart; i < end; ++i)
            if (const uint32_t bin = pointBins_[i]; bin != NoBin) banded_[next[bin >> BandShift]++] = uint64_t(bin) << 32 | i;
    });

    // Each band's points are already in their final stretch of entries_; sort them within it.
    start_.resize(bins + 1);
    entries_.resize(total);
    constexpr size_t BandsPerTask = 16;
    RunTasks((bands + BandsPerTask - 1) / BandsPerTask, threads, stop, [&](size_t task) {
        std::vector<uint32_t> next(BandBins);
        for (size_t band = task * BandsPerTask; band < std::min(bands, (task + 1) * BandsPerTask); ++band) {
            const size_t first = size_t(band) << BandShift, last = std::min(bins, first + BandBins);
            std::fill(next.begin(), next.end(), 0);
            for (uint32_t at = bandStart[band]; at < bandStart[band + 1]; ++at)
                ++next[(banded_[at] >> 32) - first];
            uint32_t place = bandStart[band];
            for (size_t bin = first; bin < last; ++bin) {
                start_[bin] = place;
                const uint32_t n = next[bin - first];
                next[bin - first] = place;
                place += n;
            }
            for (uint32_t at = bandStart[band]; at < bandStart[band + 1]; ++at)
                entries_[next[(banded_[at] >> 32) - first]++] = uint32_t(banded_[at]);
        }
    });
    start_[bins] = total;
    sortedTo_ = count;
    appended_.clear();
}

void PlotBins::Append(const PlotPoints& points) {
    const size_t from = sortedTo_, count = points.Size();
    if (count <= from) return;
    std::vector<uint32_t> bins(count - from);
    PixelsOf(points.XValues() + from, points.YValues() + from, count - from, axes_, bins.data());
    const size_t before = appended_.size();
    for (size_t i = from; i < count; ++i)
        if (const uint32_t bin = bins[i - from]; bin != NoBin && !hidden_[size_t(points.Group(i))])
            appended_.push_back(uint64_t(bin) << 32 | i);
    // Each append's own points sorted, then merged with the earlier ones: a pass over those, no sort.
    std::sort(appended_.begin() + ptrdiff_t(before), appended_.end());
    std::inplace_merge(appended_.begin(), appended_.begin() + ptrdiff_t(before), appended_.end());
    sortedTo_ = count;
}

void PlotBins::TopGroups(const PlotPoints& points, uint8_t* cells) const {
    if (start_.empty() || entries_.empty()) {
        std::fill(cells, cells + size_t(axes_.Width()) * size_t(axes_.Height()), uint8_t(0));
        for (const uint64_t entry : appended_)
            cells[entry >> 32] = uint8_t(std::min(points.Group(uint32_t(entry)), TypeGroupCount - 1) + 1);
        return;
    }
    const size_t bins = start_.size() - 1;
    for (size_t bin = 0; bin < bins; ++bin) {
        // An empty pixel reads its neighbour's top point and throws the group away.
        const uint32_t end = start_[bin + 1];
        const uint32_t top = entries_[std::max<uint32_t>(end, 1) - 1];
        const uint8_t group = uint8_t(std::min(points.Group(top), TypeGroupCount - 1));
        cells[bin] = end != start_[bin] ? uint8_t(group + 1) : uint8_t(0);
    }
    // Appended points lie on top, the last of a pixel last.
    for (const uint64_t entry : appended_)
        cells[entry >> 32] = uint8_t(std::min(points.Group(uint32_t(entry)), TypeGroupCount - 1) + 1);
}

std::span<const uint32_t> PlotBins::PointsAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= axes_.Width() || row >= axes_.Height() || start_.empty()) return {};
    const size_t bin = size_t(column) + size_t(row) * size_t(axes_.Width());
    return {entries_.data() + start_[bin], entries_.data() + start_[bin + 1]};
}

std::optional<uint32_t> PlotBins::TopAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= axes_.Width() || row >= axes_.Height()) return std::nullopt;
    const uint64_t bin = uint64_t(column) + uint64_t(row) * uint64_t(axes_.Width());
    const auto after = std::lower_bound(appended_.begin(), appended_.end(), (bin + 1) << 32);
    if (after != appended_.begin() && (*std::prev(after) >> 32) == bin) return uint32_t(*std::prev(after));
    const auto there = PointsAt(column, row);
    return there.empty() ? std::nullopt : std::optional<uint32_t>(there.back());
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
            const auto top = TopAt(c, r);
            if (!top) continue;
            best = *top;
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
    // Marks the points, then reads them in point order, which is table-row order: no sort. The
    // marks are read a word at a time, so a few rows of many cost little.
    std::vector<uint64_t> inside((points.Size() + 63) / 64);
    for (int r = top; r < bottom; ++r)
        for (int c = left; c < right; ++c)
            for (uint32_t point : PointsAt(c, r))
                inside[point >> 6] |= uint64_t(1) << (point & 63);
    const uint32_t width = uint32_t(std::max(axes_.Width(), 1));
    for (const uint64_t entry : appended_) {
        const int c = int(uint32_t(entry >> 32) % width), r = int(uint32_t(entry >> 32) / width);
        if (c >= left && c < right && r >= top && r < bottom) {
            const uint32_t point = uint32_t(entry);
            inside[point >> 6] |= uint64_t(1) << (point & 63);
        }
    }
    // Rows rise with the points: each run of consecutive rows becomes one range at the end.
    RowSelection selection;
    size_t first = 0, end = 0;
    for (size_t word = 0; word < inside.size(); ++word)
        for (uint64_t bits = inside[word]; bits; bits &= bits - 1) {
            const size_t row = points.TableRow(word * 64 + size_t(std::countr_zero(bits)));
            if (row < end) continue; // another Y column of the same row
            if (row != end) {
                selection.AddRange(first, end);
                first = row;
            }
            end = row + 1;
        }
    selection.AddRange(first, end);
    return selection;
}

} // namespace kiv
