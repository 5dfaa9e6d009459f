#include "PartFrame.h"

#include "RunTasks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kiv {
namespace {

constexpr std::array<Color, 3> AxisColors = {MakeColor(0xD6, 0x27, 0x28), MakeColor(0x2C, 0xA0, 0x2C),
                                             MakeColor(0x1F, 0x77, 0xB4)};
constexpr int MarkerSize = Plot::MarkerSize;
constexpr int SelectedMarkerSize = 5;
constexpr int TextHeight = 13;
constexpr int RingSegments = 16;
// Fixed marks' sizes in pixels at size 1, for features without a size of their own.
constexpr double RingRadius = 6, TickLength = 10, PatchHalf = 6, AxisHalf = 10, TipRadius = 2, LineHalf = 12;
constexpr int TriadLength = 28;
// A feature drawn at its size keeps at least this radius in pixels, so a small bore seen from far
// stays a ring; a ring's outline strays from the true circle by at most a quarter pixel between
// its corners, with no fewer corners than the fixed ring.
constexpr double SmallestTrueRadius = 2, RingStrayPixels = 0.25;
constexpr int MostRingSegments = 720;
// The scale bar spans the longest 1-2-5 length that stays within this many pixels.
constexpr double ScaleBarPixels = 120;

Vec3 Normalised(Vec3 v) {
    const double length = std::sqrt(Dot(v, v));
    return length > 0 && std::isfinite(length) ? (1 / length) * v : Vec3{};
}

// Two unit vectors that span the plane normal to the unit vector n.
std::pair<Vec3, Vec3> PlaneOf(Vec3 n) {
    const Vec3 other = std::abs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 a = Normalised(Cross(n, other));
    return {a, Cross(n, a)};
}

std::string ViewNote(const PartCamera& camera) {
    const double a = camera.Azimuth(), e = camera.Elevation();
    const auto is = [&](double az, double el) { return std::abs(a - az) < 1e-9 && std::abs(e - el) < 1e-9; };
    if (is(0, 90)) return "Top";
    if (is(0, 0)) return "Front";
    if (is(90, 0)) return "Side";
    if (is(45, std::asin(std::sqrt(1.0 / 3)) * 180 / std::numbers::pi)) return "Iso";
    return "Azimuth " + std::to_string(int(std::lround(a))) + "\xC2\xB0, elevation " +
           std::to_string(int(std::lround(e))) + "\xC2\xB0";
}

} // namespace

CellRect PartFrame::AreaFor(int width, int height) {
    return {0, 0, std::max(1, width - Plot::LegendWidth - 12), std::max(1, height)};
}

void PartFrame::Build(const PartPoints& points, size_t count, size_t skipped, PartCamera camera, int width,
                      int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    const CellRect area = AreaFor(width_, height_);
    camera.SetArea(area);
    camera_ = camera;
    projected_.ResizePlaced(count);
    constexpr size_t PointsPerTask = 1 << 16;
    std::atomic<bool> stop{false};
    RunTasks((count + PointsPerTask - 1) / PointsPerTask, MachineTaskThreads(), stop, [&](size_t task) {
        const size_t end = std::min(count, (task + 1) * PointsPerTask);
        for (size_t i = task * PointsPerTask; i < end; ++i) {
            const Vec3 p = points.Centre(i);
            projected_.Place(i, camera.ScreenX(p), -camera.ScreenY(p), points.TableRow(i), points.Group(i));
        }
    });
    projected_.CountGroups();
    skipped_ = skipped;
    bins_.Build(projected_,
                PlotAxes(area, {double(area.Left), double(area.Right)}, {-double(area.Bottom), -double(area.Top)}), {});
}

void PartFrame::AddGlyph(std::vector<PlotOp>& ops, PlotOp& dots, const PartPoints& points, size_t point,
                         double size, Color color) const {
    const PartGlyph glyph = PartGlyphOf(points.Group(point));
    const Vec3 centre = points.Centre(point), direction = points.Direction(point);
    const double cx = camera_.ScreenX(centre), cy = camera_.ScreenY(centre);
    // A size in model units as pixels: never so small that it vanishes, nor so large that its
    // outline stops being a number the painter takes (beyond the area's reach it is off the
    // picture anyway).
    const CellRect& area = camera_.Area();
    const double farthest = 2.0 * ((area.Right - area.Left) + (area.Bottom - area.Top));
    const auto pixels = [&](float modelUnits) {
        return std::clamp(0.5 * double(modelUnits) * camera_.Scale(), SmallestTrueRadius, farthest);
    };
    const float diameter = points.Diameter(point), length = points.Length(point);
    const bool trueDiameter = std::isfinite(diameter), trueLength = std::isfinite(length);
    const bool current = size > 1;
    // A world vector's offset on the screen per unit, in pixels.
    const auto screen = [&](Vec3 v) { return std::pair<double, double>{Dot(v, camera_.Right()), -Dot(v, camera_.Up())}; };
    const Vec3 n = Normalised(direction);
    const bool hasDirection = Dot(n, n) > 0;
    const auto path = [&](std::vector<float> points) {
        PlotOp op;
        op.kind = PlotOpKind::Polyline;
        op.color = color;
        op.rect = camera_.Area();
        op.path = std::move(points);
        ops.push_back(std::move(op));
    };
    const auto segment = [&](Vec3 v, double from, double to) {
        const auto [dx, dy] = screen(v);
        path({float(cx + dx * from), float(cy + dy * from), float(cx + dx * to), float(cy + dy * to)});
    };
    // A ring of `radius` pixels in the plane normal to `normal`, `shift` pixels along it.
    const auto ring = [&](Vec3 normal, double radius, double shift) {
        const auto [a, b] = PlaneOf(normal);
        const auto [ax, ay] = screen(a);
        const auto [bx, by] = screen(b);
        const auto [nx, ny] = screen(normal);
        // A chord of n corners strays r (1 - cos(pi / n)), about r (pi / n)^2 / 2, from the circle. A
        // multiple of four, so that the outline reaches the ring's extent along both of its axes.
        const double corners = std::numbers::pi * std::sqrt(radius / (2 * RingStrayPixels));
        const int segments = std::clamp(int(std::min(corners, double(MostRingSegments))) / 4 * 4,
                                        RingSegments, MostRingSegments);
        std::vector<float> outline;
        outline.reserve(size_t(segments + 1) * 2);
        for (int s = 0; s <= segments; ++s) {
            const double t = 2 * std::numbers::pi * s / segments, c = std::cos(t) * radius,
                         d = std::sin(t) * radius;
            outline.push_back(float(cx + nx * shift + ax * c + bx * d));
            outline.push_back(float(cy + ny * shift + ay * c + by * d));
        }
        path(std::move(outline));
    };
    const double ringRadius = trueDiameter ? pixels(diameter) : RingRadius * size;
    const auto dot = [&] { dots.markers.push_back({int(std::floor(cx)), int(std::floor(cy)), color}); };
    const Vec3 facing = camera_.Toward();
    // A feature at its own size is not drawn larger as the current one: a mark at its centre
    // tells it apart instead.
    if (current && (trueDiameter || trueLength)) dot();
    switch (glyph) {
    case PartGlyph::Dot:
        dot();
        break;
    case PartGlyph::Point:
        dot();
        if (hasDirection) segment(n, 0, TickLength * size);
        break;
    case PartGlyph::Ring:
        ring(hasDirection ? n : facing, ringRadius, 0);
        break;
    case PartGlyph::Sphere:
        ring(facing, ringRadius, 0);
        break;
    case PartGlyph::Plane: {
        const auto [a, b] = PlaneOf(hasDirection ? n : facing);
        const auto [ax, ay] = screen(a);
        const auto [bx, by] = screen(b);
        const double h = PatchHalf * size;
        std::vector<float> corners;
        for (const auto& [s, t] : std::initializer_list<std::pair<int, int>>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}}) {
            corners.push_back(float(cx + (ax * s + bx * t) * h));
            corners.push_back(float(cy + (ay * s + by * t) * h));
        }
        path(std::move(corners));
        if (hasDirection) segment(n, 0, TickLength * size);
        break;
    }
    case PartGlyph::Cylinder:
    case PartGlyph::Cone: {
        if (!hasDirection) {
            ring(facing, ringRadius, 0);
            break;
        }
        const double half = trueLength ? pixels(length) : AxisHalf * size;
        segment(n, -half, half);
        const double endRadius = trueDiameter ? ringRadius : (RingRadius - 1) * size;
        ring(n, glyph == PartGlyph::Cylinder ? endRadius : RingRadius * size, -half);
        ring(n, glyph == PartGlyph::Cylinder ? endRadius : TipRadius * size, half);
        break;
    }
    case PartGlyph::Line:
        if (hasDirection)
            segment(n, -LineHalf * size, LineHalf * size);
        else
            dot();
        break;
    }
}

// Bottom right: a bar of a round length in model units, so sizes can be read off the picture.
void PartFrame::AddScaleBar(std::vector<PlotOp>& ops) const {
    const CellRect& area = camera_.Area();
    // Right of the axes triad and its letters, in a narrow view shorter than ScaleBarPixels.
    const int right = area.Right - 14, triadEnd = area.Left + 14 + 3 * TriadLength;
    const double room = std::min(ScaleBarPixels, double(right - triadEnd));
    const double length = NiceStepAtMost(room / camera_.Scale());
    const int pixels = int(std::lround(length * camera_.Scale()));
    if (!(length > 0) || pixels < 1 || pixels > room) return;
    const int left = right - pixels, y = area.Bottom - 14;
    const auto line = [&](int x1, int y1, int x2, int y2) {
        PlotOp op;
        op.kind = PlotOpKind::Line;
        op.color = PlotLabelColor;
        op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
        ops.push_back(std::move(op));
    };
    line(left, y, right, y);
    line(left, y - 4, left, y + 4);
    line(right, y - 4, right, y + 4);
    ops.push_back(TextOp((left + right) / 2, y - 6 - TextHeight, TextAnchor::Center,
                         TickLabel(length, length), PlotLabelColor));
}

std::vector<PlotOp> PartFrame::CurrentRowOps(const PartPoints& points, size_t row) const {
    std::vector<PlotOp> ops;
    const size_t count = Count();
    PlotOp currentDots;
    currentDots.kind = PlotOpKind::Markers;
    currentDots.rect = camera_.Area();
    currentDots.markerSize = 2 * MarkerSize + 1;
    for (size_t i = points.FirstPointAtOrAfter(row, count); i < count && points.TableRow(i) == row; ++i)
        if (InView(i)) AddGlyph(ops, currentDots, points, i, 2, PlotSelectionColor);
    if (!currentDots.markers.empty()) ops.push_back(std::move(currentDots));
    return ops;
}

std::vector<PlotOp> PartFrame::Draw(const PartPoints& points, const RowSelection& selection,
                                    std::optional<size_t> currentRow) const {
    std::vector<PlotOp> ops;
    const CellRect area = camera_.Area();
    ops.push_back(FillOp({0, 0, width_, height_}, PlotBackground));
    const size_t count = Count();
    const bool dense = Dense();

    PlotOp dots;
    dots.kind = PlotOpKind::Markers;
    dots.rect = area;
    dots.markerSize = MarkerSize;
    if (dense) {
        // As the plot: each pixel in the colour of the feature drawn last there.
        dots.raster = TopGroupRaster(bins_, projected_, raster_);
    } else {
        for (size_t i = 0; i < count; ++i)
            if (InView(i)) AddGlyph(ops, dots, points, i, 1, TypeGroupColor(points.Group(i)));
    }
    ops.push_back(std::move(dots));

    // The selected rows' features, found from the selection's ranges: as fast for a few rows as the
    // selection is small.
    std::vector<size_t> selected;
    for (const RowSelection::Range& range : selection.Ranges())
        for (size_t i = points.FirstPointAtOrAfter(range.first, count); i < count && points.TableRow(i) < range.end; ++i)
            if (InView(i)) selected.push_back(i);
    PlotOp selectedDots;
    selectedDots.kind = PlotOpKind::Markers;
    selectedDots.rect = area;
    selectedDots.markerSize = dense || selected.size() > GlyphBudget ? SelectedMarkerSize : MarkerSize;
    for (size_t i : selected)
        if (selectedDots.markerSize == SelectedMarkerSize)
            selectedDots.markers.push_back({int(std::floor(ScreenX(i))), int(std::floor(ScreenY(i))), PlotSelectionColor});
        else
            AddGlyph(ops, selectedDots, points, i, 1, PlotSelectionColor);
    if (!selectedDots.markers.empty()) ops.push_back(std::move(selectedDots));

    if (currentRow)
        for (PlotOp& op : CurrentRowOps(points, *currentRow))
            ops.push_back(std::move(op));

    // The axes triad, bottom left: where X, Y and Z point from this side.
    const int ox = area.Left + TriadLength + 14, oy = area.Bottom - TriadLength - 14;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        const double dx = Dot(axes[a], camera_.Right()) * TriadLength, dy = -Dot(axes[a], camera_.Up()) * TriadLength;
        PlotOp line;
        line.kind = PlotOpKind::Line;
        line.color = AxisColors[size_t(a)];
        line.x1 = ox, line.y1 = oy;
        line.x2 = ox + int(std::lround(dx)), line.y2 = oy + int(std::lround(dy));
        ops.push_back(std::move(line));
        ops.push_back(TextOp(ox + int(std::lround(dx * 1.3)), oy + int(std::lround(dy * 1.3)) - TextHeight / 2,
                             TextAnchor::Center, std::string(1, "XYZ"[a]), AxisColors[size_t(a)]));
    }

    AddScaleBar(ops);

    ops.push_back(TextOp(area.Left + 6, area.Top + 4, TextAnchor::Left, ViewNote(camera_), PlotLabelColor));
    if (skipped_)
        ops.push_back(TextOp(area.Right - 6, area.Top + 4, TextAnchor::Right,
                             GroupedCount(skipped_) + (skipped_ == 1 ? " feature" : " features") +
                                 " without X, Y, Z numbers",
                             PlotLabelColor));

    // The legend as the plot draws it: a swatch and the count of each element type shown.
    int y = area.Top + 4;
    const int left = area.Right + 8;
    for (int group = 0; group < TypeGroupCount; ++group) {
        const size_t n = projected_.GroupCounts()[size_t(group)];
        if (!n) continue;
        ops.push_back(FillOp({left, y + 3, left + 10, y + 13}, TypeGroupColor(group)));
        ops.push_back(TextOp(left + 16, y + 1, TextAnchor::Left, std::string(TypeGroupName(group)) + "  " + GroupedCount(n),
                             PlotLabelColor));
        y += Plot::LegendLineHeight;
    }
    return ops;
}

} // namespace kiv
