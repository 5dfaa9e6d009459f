/*
 * Turns a Plot's points into a list of drawing steps (PlotOp), and keeps the Plot's bins in step
 * with its size, ranges and hidden type groups. The shown axes live only in bins_. So SetRanges,
 * Resize, FitAll, ZoomAt, Pan and SetGroupHidden all end in PlotBins::Build over every point,
 * while Show may instead append just the points added since. Draw reads those axes and bins and
 * emits steps in paint order: background, grid and labels, titles, optional lines, the top-group
 * raster, the selected rows, the current row's frames, then the legend. Picking and rectangle
 * selection go through the same bins.
 */
#include "PlotPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kiv {
namespace {

constexpr Color AxisColor = MakeColor(0x80, 0x80, 0x80);
constexpr Color GridLineColor = MakeColor(0xE4, 0xE4, 0xE4);
constexpr Color HiddenColor = MakeColor(0xB0, 0xB0, 0xB0);
constexpr Color CurrentColor = clBlack;
// Larger than Plot::MarkerSize, so a selected point's square covers the ordinary marker beneath
// it.
constexpr int SelectedMarkerSize = 5;
// An odd size, so the frame centres on its pixel: half is 4, giving 4 pixels each side.
constexpr int CurrentFrameSize = 9;
constexpr int TickLength = 4;
constexpr int TextHeight = 13;
// The widest a tick label's character is drawn, and the room kept between two labels.
constexpr size_t LabelCharWidth = 8, LabelGap = 10;

// Picture margins around the plot area: room for the labels, and the legend on the right.
constexpr int MarginLeft = 72, MarginTop = 24, MarginRight = 12 + Plot::LegendWidth, MarginBottom = 44;

// Indexed by type group; TopGroupRaster copies this list as a raster's colours, whose cells hold 1
// + the index.
constexpr std::array<Color, TypeGroupCount> GroupColors = {
    MakeColor(0x1F, 0x77, 0xB4), MakeColor(0x17, 0xBE, 0xCF), MakeColor(0xFF, 0x7F, 0x0E), MakeColor(0xD6, 0x27, 0x28),
    MakeColor(0x94, 0x67, 0xBD), MakeColor(0x8C, 0x56, 0x4B), MakeColor(0xE3, 0x77, 0xC2), MakeColor(0x7F, 0x7F, 0x7F),
    MakeColor(0x2C, 0xA0, 0x2C), MakeColor(0xBC, 0xBD, 0x22), MakeColor(0x39, 0x3B, 0x79), MakeColor(0x63, 0x79, 0x39),
    MakeColor(0x8C, 0x6D, 0x31), MakeColor(0x84, 0x3C, 0x39), MakeColor(0x7B, 0x41, 0x73), MakeColor(0x52, 0x54, 0xA3),
    MakeColor(0x6B, 0x6E, 0xCF), MakeColor(0xB5, 0xCF, 0x6B), MakeColor(0xE7, 0xBA, 0x52), MakeColor(0xAD, 0x49, 0x4A),
    MakeColor(0xA5, 0x51, 0x94), MakeColor(0x31, 0x82, 0xBD), MakeColor(0xE6, 0x55, 0x0D), MakeColor(0x31, 0xA3, 0x54),
    MakeColor(0x75, 0x6B, 0xB1), MakeColor(0x63, 0x63, 0x63), MakeColor(0x9E, 0xCA, 0xE1), MakeColor(0xFD, 0xAE, 0x6B),
    MakeColor(0xA1, 0xD9, 0x9B), MakeColor(0x40, 0x40, 0x40)};

// Lines of the Y columns, in turn.
constexpr std::array<Color, 4> SeriesColors = {MakeColor(0x55, 0x55, 0x55), MakeColor(0x1F, 0x77, 0xB4),
                                               MakeColor(0xD6, 0x27, 0x28), MakeColor(0x2C, 0xA0, 0x2C)};

// Which side of the area a point lies beyond, as bits; 0 inside.
int Outside(double px, double py, const CellRect& area) {
    // Bits are 1 left, 2 right, 4 above, 8 below; a point left of and above the area gives 5. A
    // point exactly on Right or Bottom counts as inside. Two codes sharing a bit mean both points
    // lie beyond the same edge.
    return (px < area.Left) | (px > area.Right) << 1 | (py < area.Top) << 2 | (py > area.Bottom) << 3;
}

} // namespace

PlotOp FillOp(CellRect rect, Color color) {
    PlotOp op;
    op.kind = PlotOpKind::Fill;
    op.rect = rect;
    op.color = color;
    return op;
}

PlotOp FrameOp(CellRect rect, Color color) {
    // Same rect and colour as a fill; only the kind differs.
    PlotOp op = FillOp(rect, color);
    op.kind = PlotOpKind::Frame;
    return op;
}

PlotOp LineOp(int x1, int y1, int x2, int y2, Color color) {
    PlotOp op;
    op.kind = PlotOpKind::Line;
    op.color = color;
    op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
    return op;
}

PlotOp TextOp(int x, int y, TextAnchor anchor, std::string text, Color color) {
    PlotOp op;
    op.kind = PlotOpKind::Text;
    op.color = color;
    op.x = x, op.y = y;
    op.anchor = anchor;
    op.text = std::move(text);
    return op;
}

std::vector<PlotMarker> AllMarkers(const PlotOp& op) {
    // Starts with the listed markers because a Markers op draws those before the raster's.
    std::vector<PlotMarker> all = op.markers;
    if (const MarkerRaster* raster = op.raster.get()) {
        // The cell pointer advances with x in row order, so a cell value of 3 names colors[2] at
        // that pixel.
        const uint8_t* cell = raster->cells.data();
        for (int y = raster->area.Top; y < raster->area.Bottom; ++y)
            for (int x = raster->area.Left; x < raster->area.Right; ++x, ++cell)
                if (*cell) all.push_back({x, y, raster->colors[*cell - 1u]});
    }
    return all;
}

Color TypeGroupColor(int group) {
    // An out-of-range group takes the first or last colour instead of reading outside the array.
    return GroupColors[size_t(std::clamp(group, 0, TypeGroupCount - 1))];
}

std::string GroupedCount(size_t count) {
    std::string digits = std::to_string(count);
    // Inserts from the right: "1234567" takes a comma before "567", then before "234", giving
    // "1,234,567". The `> 3` bound keeps "123" from gaining a leading comma.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

void Plot::SetPoints(PlotPoints points) {
    points_ = std::move(points);
    // FitAll rebuilds the bins for the new points in ranges fitted to them.
    FitAll();
}

CellRect Plot::AreaFor(int width, int height) const {
    // The clamps keep the area at least one pixel each way. At width 100 the right edge would be
    // 100 - 132 = -32, so the area becomes the single column 72..73.
    const int left = std::min(MarginLeft, width - 1);
    const int top = std::min(MarginTop, height - 1);
    return {left, top, std::max(left + 1, width - MarginRight), std::max(top + 1, height - MarginBottom)};
}

void Plot::Resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // Keeps the current ranges but rebuilds for the new area.
    bins_.Build(points_, PlotAxes(AreaFor(width_, height_), Axes().X(), Axes().Y()), hidden_);
}

void Plot::SetRanges(AxisRange x, AxisRange y) {
    // Every range change sorts all points again, and the new axes are stored only through this
    // Build.
    bins_.Build(points_, PlotAxes(AreaFor(width_, height_), x, y), hidden_);
}

void Plot::Rebin() {
    SetRanges(Axes().X(), Axes().Y());
}

void Plot::ClearPoints(int xField, std::vector<int> yFields) {
    points_ = PlotPoints(xField, std::move(yFields));
    // Keeps the current axes, so the empty plot holds its ranges until a fit.
    bins_.Build(points_, Axes(), hidden_);
}

size_t Plot::Show(int width, int height, AxisRange x, AxisRange y, const PlotBins::HiddenGroups& hidden) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    const PlotAxes axes(AreaFor(width, height), x, y);
    // Appended points are kept apart from the sorted ones: past an eighth of those, sorting all
    // again costs less than looking through them at every pixel.
    const bool same = width == width_ && height == height_ && hidden == hidden_ && axes.X() == Axes().X() &&
                      axes.Y() == Axes().Y() && axes.Area() == Axes().Area() && points_.Size() >= bins_.SortedTo() &&
                      bins_.AppendedCount() + (points_.Size() - bins_.SortedTo()) <= bins_.SortedTo() / 8 + 4096;
    // Stored before either branch: Build reads hidden_, and the next Show compares against these
    // values.
    width_ = width;
    height_ = height;
    hidden_ = hidden;
    // With 80,000 points sorted, the limit is 80,000/8 + 4,096 = 14,096. So 10,000 already
    // appended plus 5,000 new means a full Build. The `>=` test also keeps the subtraction from
    // wrapping when the points were cut back.
    if (same) {
        // Taken before Append, which moves SortedTo past the new points.
        const size_t added = points_.Size() - bins_.SortedTo();
        bins_.Append(points_);
        return added;
    }
    bins_.Build(points_, axes, hidden_);
    return points_.Size();
}

void Plot::FitAll() {
    constexpr double Huge = std::numeric_limits<double>::max();
    // Sentinels that any visible point replaces; if none is visible lowX stays above highX.
    double lowX = Huge, highX = -Huge, lowY = Huge, highY = -Huge;
    for (size_t i = 0; i < points_.Size(); ++i) {
        if (hidden_[size_t(points_.Group(i))]) continue;
        lowX = std::min(lowX, points_.X(i));
        highX = std::max(highX, points_.X(i));
        lowY = std::min(lowY, points_.Y(i));
        highY = std::max(highY, points_.Y(i));
    }
    if (lowX > highX) {
        // Nothing visible to fit, so both axes fall back to 0..1.
        SetRanges({0, 1}, {0, 1});
        return;
    }
    SetRanges(FitRange(lowX, highX), FitRange(lowY, highY));
}

void Plot::ZoomAt(double px, double py, double factor) {
    // Works on a copy and applies it through SetRanges, so the bins are rebuilt for the new
    // ranges.
    PlotAxes axes = Axes();
    axes.ZoomAt(px, py, factor);
    SetRanges(axes.X(), axes.Y());
}

void Plot::Pan(double dx, double dy) {
    PlotAxes axes = Axes();
    axes.Pan(dx, dy);
    SetRanges(axes.X(), axes.Y());
}

void Plot::SetGroupHidden(int group, bool hidden) {
    // An out-of-range group or an unchanged flag costs no rebuild.
    if (group < 0 || group >= TypeGroupCount || hidden_[size_t(group)] == hidden) return;
    hidden_[size_t(group)] = hidden;
    Rebin();
}

std::optional<size_t> Plot::PickRow(double px, double py) const {
    const std::optional<size_t> point = PickPoint(px, py);
    // Maps the picked point index to the table row it came from.
    return point ? std::optional<size_t>(points_.TableRow(*point)) : std::nullopt;
}

std::vector<int> Plot::LegendGroups() const {
    std::vector<int> groups;
    for (int g = 0; g < TypeGroupCount; ++g)
        if (points_.GroupCounts()[size_t(g)]) groups.push_back(g);
    return groups;
}

std::optional<int> Plot::LegendGroupAt(int x, int y) const {
    const CellRect area = Axes().Area();
    const int left = area.Right + 8;
    // The legend column starts 8 pixels right of the area, as Draw lays it out.
    if (x < left || x >= left + LegendWidth || y < area.Top) return std::nullopt;
    const std::vector<int> groups = LegendGroups();
    // One entry per LegendLineHeight: y = area.Top + 40 gives 40 / 18 = 2, the third listed group.
    const size_t line = size_t((y - area.Top) / LegendLineHeight);
    return line < groups.size() ? std::optional<int>(groups[line]) : std::nullopt;
}

std::string Plot::SkippedNote() const {
    const size_t skipped = points_.Skipped();
    if (!skipped) return {};
    return GroupedCount(skipped) + (skipped == 1 ? " value not a number" : " values not numbers");
}

void Plot::AddLines(std::vector<PlotOp>& ops) const {
    const CellRect area = Axes().Area();
    const PlotAxes& axes = Axes();
    for (size_t series = 0; series < points_.YFields().size(); ++series) {
        PlotOp line;
        line.kind = PlotOpKind::Polyline;
        line.rect = area;
        // Colours repeat after four Y columns.
        line.color = SeriesColors[series % SeriesColors.size()];
        const auto endPath = [&] {
            // A path shorter than two x, y pairs draws nothing, so it is dropped.
            if (line.path.size() >= 4) ops.push_back(line);
            line.path.clear();
        };
        // Of the consecutive points in one pixel column only the first, the lowest, the highest
        // and the last change the picture.
        double runColumn = std::nan("");
        float firstY = 0, lowY = 0, highY = 0, lastY = 0, runX = 0;
        // Records which extreme came last; endRun emits that one after the other. Y values 5, 2,
        // 9, 4 in one column give 5, 2, 9, 4.
        bool lowFirst = true;
        const auto endRun = [&] {
            if (std::isnan(runColumn)) return;
            // Every point of the run is placed at the x of its first point.
            line.path.insert(line.path.end(), {runX, firstY});
            if (lowFirst)
                line.path.insert(line.path.end(), {runX, lowY, runX, highY});
            else
                line.path.insert(line.path.end(), {runX, highY, runX, lowY});
            line.path.insert(line.path.end(), {runX, lastY});
            runColumn = std::nan("");
        };
        // -1 means this series has no previous point yet.
        int previousSide = -1;
        for (size_t i = 0; i < points_.Size(); ++i) {
            // Points of every series share one list in point order, so each series pass skips the
            // others' and the hidden groups' points.
            if (size_t(points_.Series(i)) != series || hidden_[size_t(points_.Group(i))]) continue;
            const double px = axes.PixelX(points_.X(i)), py = axes.PixelY(points_.Y(i));
            const int side = Outside(px, py, area);
            if (previousSide >= 0 && (side & previousSide)) {
                // The segment from the previous point lies wholly beyond one edge.
                endRun();
                endPath();
            }
            previousSide = side;
            // Points are grouped into runs by the pixel column their x falls in.
            const double column = std::floor(px);
            const float y = float(py);
            if (column == runColumn) {
                if (y < lowY) lowY = y, lowFirst = false;
                if (y > highY) highY = y, lowFirst = true;
                lastY = y;
                continue;
            }
            endRun();
            runColumn = column;
            runX = float(px);
            firstY = lowY = highY = lastY = y;
            lowFirst = true;
        }
        endRun();
        endPath();
    }
}

std::shared_ptr<const MarkerRaster> TopGroupRaster(const PlotBins& bins, const PlotPoints& points,
                                                   std::shared_ptr<MarkerRaster>& kept) {
    // A count above one means a drawing made earlier still holds this raster, so rewriting it
    // would change that picture; a new one is made and kept instead.
    if (!kept || kept.use_count() > 1) {
        kept = std::make_shared<MarkerRaster>();
        kept->colors.assign(GroupColors.begin(), GroupColors.end());
    }
    MarkerRaster& raster = *kept;
    raster.area = bins.Axes().Area();
    // One byte per pixel of the area, filled completely by TopGroups.
    raster.cells.resize(size_t(raster.Width()) * size_t(raster.Height()));
    bins.TopGroups(points, raster.cells.data());
    return kept;
}

std::vector<PlotOp> Plot::CurrentRowFrames(size_t row) const {
    std::vector<PlotOp> frames;
    const PlotAxes& axes = Axes();
    const CellRect area = axes.Area();
    // A row's points are consecutive from FirstPointAtOrAfter, so the loop stops at the first
    // point of another row.
    for (size_t i = points_.FirstPointAtOrAfter(row); i < points_.Size() && points_.TableRow(i) == row; ++i)
        if (const auto bin = bins_.BinOf(points_, i)) {
            // With a width of 500, bin 1234 is column 234, row 2 of the area.
            const int x = area.Left + int(*bin % uint32_t(axes.Width()));
            const int y = area.Top + int(*bin / uint32_t(axes.Width()));
            constexpr int half = CurrentFrameSize / 2;
            frames.push_back(FrameOp({x - half, y - half, x + half + 1, y + half + 1}, CurrentColor));
        }
    return frames;
}

std::vector<PlotOp> Plot::Draw(const RowSelection& selection, std::optional<size_t> currentRow) const {
    std::vector<PlotOp> ops;
    const PlotAxes& axes = Axes();
    const CellRect area = axes.Area();
    // Ops are painted in list order, so each later step lies over the earlier ones.
    ops.push_back(FillOp({0, 0, width_, height_}, PlotBackground));

    // Labels are a line high and take about a digit's width per character; a gap keeps
    // neighbours apart.
    const AxisTicks xTicks = ReadableTicks(axes.X(), axes.Width(), 90, [](const AxisTicks& ticks) {
        size_t widest = 0;
        for (double value : ticks.values)
            widest = std::max(widest, TickLabel(value, ticks.step).size());
        return double(widest * LabelCharWidth + LabelGap);
    });
    for (double value : xTicks.values) {
        // Keeps a tick landing on Right drawn inside the area.
        const int x = std::clamp(int(std::floor(axes.PixelX(value))), area.Left, area.Right - 1);
        ops.push_back(LineOp(x, area.Top, x, area.Bottom - 1, GridLineColor));
        ops.push_back(LineOp(x, area.Bottom, x, area.Bottom + TickLength, AxisColor));
        ops.push_back(TextOp(x, area.Bottom + TickLength + 2, TextAnchor::Center, TickLabel(value, xTicks.step),
                             PlotLabelColor));
    }
    const AxisTicks yTicks = ReadableTicks(
        axes.Y(), axes.Height(), 40, [](const AxisTicks&) { return double(TextHeight + LabelGap / 2); });
    for (double value : yTicks.values) {
        const int y = std::clamp(int(std::floor(axes.PixelY(value))), area.Top, area.Bottom - 1);
        ops.push_back(LineOp(area.Left, y, area.Right - 1, y, GridLineColor));
        ops.push_back(LineOp(area.Left - TickLength - 1, y, area.Left - 1, y, AxisColor));
        // The text top sits half a line above the grid line, so the label centres on it.
        ops.push_back(TextOp(area.Left - TickLength - 4, y - TextHeight / 2, TextAnchor::Right,
                             TickLabel(value, yTicks.step), PlotLabelColor));
    }
    // Frame outlines just inside its rect, so one pixel bigger each way puts the outline just
    // outside the area.
    ops.push_back(FrameOp({area.Left - 1, area.Top - 1, area.Right + 1, area.Bottom + 1}, AxisColor));

    std::string yTitle;
    for (int field : points_.YFields())
        yTitle += (yTitle.empty() ? "" : ", ") + std::string(PlotColumnTitle(field));
    ops.push_back(TextOp(area.Left, area.Top - TextHeight - 6, TextAnchor::Left, yTitle, PlotLabelColor));
    ops.push_back(TextOp((area.Left + area.Right) / 2, area.Bottom + TickLength + TextHeight + 8, TextAnchor::Center,
                         std::string(PlotColumnTitle(points_.XField())), PlotLabelColor));
    // Shares the y title's line at the top right.
    if (const std::string note = SkippedNote(); !note.empty())
        ops.push_back(TextOp(area.Right, area.Top - TextHeight - 6, TextAnchor::Right, note, PlotLabelColor));

    if (lines_) AddLines(ops);

    PlotOp markers;
    markers.kind = PlotOpKind::Markers;
    markers.rect = area;
    markers.markerSize = MarkerSize;
    // Reuses raster_ when no earlier drawing still holds it.
    markers.raster = TopGroupRaster(bins_, points_, raster_);
    ops.push_back(std::move(markers));

    // The selected rows' points, found from the selection's ranges: as fast for a few rows as the
    // selection is small.
    PlotOp selected;
    selected.kind = PlotOpKind::Markers;
    selected.rect = area;
    selected.markerSize = SelectedMarkerSize;
    // Allocated only when a selected point lands in a bin, so an empty selection costs no
    // per-pixel memory. It gives each pixel one marker, however many selected rows share it.
    std::vector<bool> marked;
    for (const RowSelection::Range& range : selection.Ranges())
        for (size_t i = points_.FirstPointAtOrAfter(range.first); i < points_.Size() && points_.TableRow(i) < range.end;
             ++i)
            if (const auto bin = bins_.BinOf(points_, i)) {
                if (marked.empty()) marked.resize(size_t(axes.Width()) * size_t(axes.Height()));
                if (marked[*bin]) continue;
                marked[*bin] = true;
                selected.markers.push_back(
                    {area.Left + int(*bin % uint32_t(axes.Width())), area.Top + int(*bin / uint32_t(axes.Width())),
                     PlotSelectionColor});
            }
    if (!selected.markers.empty()) ops.push_back(std::move(selected));

    if (currentRow)
        for (PlotOp& frame : CurrentRowFrames(*currentRow))
            ops.push_back(std::move(frame));

    int y = area.Top;
    const int left = area.Right + 8;
    for (int group : LegendGroups()) {
        const bool hidden = hidden_[size_t(group)];
        // A 10-pixel swatch: filled for shown groups, outlined grey for hidden ones.
        const CellRect swatch{left, y + 3, left + 10, y + 13};
        ops.push_back(hidden ? FrameOp(swatch, HiddenColor) : FillOp(swatch, TypeGroupColor(group)));
        ops.push_back(TextOp(left + 16, y + 1, TextAnchor::Left,
                             std::string(TypeGroupName(group)) + "  " + GroupedCount(points_.GroupCounts()[size_t(group)]),
                             hidden ? HiddenColor : PlotLabelColor));
        y += LegendLineHeight;
    }
    return ops;
}

} // namespace kiv
