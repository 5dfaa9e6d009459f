#include "PartCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kiv {
namespace {

constexpr double Huge = std::numeric_limits<double>::max();
// The largest eighth of a coordinate: centres and shifts stay within it, so that no axis component
// becomes infinity times zero.
constexpr double LargestEighth = Huge / 8;
// Relative to the points' largest coordinate: far above the rounding of a projection and of the
// centre, far below any shape a measurement has.
constexpr double RelativeRounding = 1e-9;
// In eighths: above every denormal, and small enough that a pixel per it stays finite.
constexpr double SmallestExtent = 1e-280;
constexpr double SmallestScale = std::numeric_limits<double>::min(), LargestScale = 1e290;

} // namespace

std::optional<PartViewKind> PartViewByName(std::string_view name) {
    if (name == "top") return PartViewKind::Top;
    if (name == "front") return PartViewKind::Front;
    if (name == "side") return PartViewKind::Side;
    if (name == "iso") return PartViewKind::Iso;
    return std::nullopt;
}

void PartCamera::SetAxes(Vec3 right, Vec3 up, Vec3 toward) {
    right_ = right, up_ = up, toward_ = toward;
}

void PartCamera::SetView(PartViewKind kind) {
    switch (kind) {
    case PartViewKind::Top:
        azimuth_ = 0, elevation_ = 90;
        SetAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        break;
    case PartViewKind::Front:
        azimuth_ = 0, elevation_ = 0;
        SetAxes({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
        break;
    case PartViewKind::Side:
        azimuth_ = 90, elevation_ = 0;
        SetAxes({0, 1, 0}, {0, 0, 1}, {1, 0, 0});
        break;
    case PartViewKind::Iso: {
        // The eye along (1, -1, 1): every axis foreshortened alike. Square roots are exact to the
        // last bit everywhere, sines and cosines are not.
        azimuth_ = 45, elevation_ = std::asin(std::sqrt(1.0 / 3)) * 180 / std::numbers::pi;
        const double half = std::sqrt(0.5), third = std::sqrt(1.0 / 3), sixth = std::sqrt(1.0 / 6);
        SetAxes({half, half, 0}, {-sixth, sixth, 2 * sixth}, {third, -third, third});
        break;
    }
    }
}

void PartCamera::SetAngles(double azimuth, double elevation) {
    azimuth_ = std::remainder(azimuth, 360.0);
    elevation_ = std::clamp(elevation, -90.0, 90.0);
    const double a = azimuth_ * std::numbers::pi / 180, e = elevation_ * std::numbers::pi / 180;
    const double sa = std::sin(a), ca = std::cos(a), se = std::sin(e), ce = std::cos(e);
    SetAxes({ca, sa, 0}, {-sa * se, ca * se, ce}, {sa * ce, -ca * ce, se});
}

void PartCamera::Orbit(double dx, double dy) {
    // Dragging right turns the part's front to the right; dragging down lifts the eye.
    SetAngles(azimuth_ - dx * DegreesPerPixel, elevation_ + dy * DegreesPerPixel);
}

void PartCamera::Fit(const PartPoints& points, size_t count, int margin) {
    eighthCentre_ = {};
    pixelsPerEighth_ = 1 / Eighth;
    if (!count) return;
    double low[3] = {Huge, Huge, Huge}, high[3] = {-Huge, -Huge, -Huge}, size = 0;
    for (size_t i = 0; i < count; ++i) {
        const Vec3 p = Eighth * points.Centre(i);
        const double along[3] = {Dot(p, right_), Dot(p, up_), Dot(p, toward_)};
        for (int a = 0; a < 3; ++a)
            low[a] = std::min(low[a], along[a]), high[a] = std::max(high[a], along[a]);
        size = std::max({size, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    eighthCentre_ = 0.5 * (low[0] + high[0]) * right_ + 0.5 * (low[1] + high[1]) * up_ + 0.5 * (low[2] + high[2]) * toward_;
    const int width = area_.Right - area_.Left, height = area_.Bottom - area_.Top;
    const double room[2] = {std::max(double(width - 2 * margin), width * 0.5),
                            std::max(double(height - 2 * margin), height * 0.5)};
    // Below this an extent is the rounding of the points' own size, or too small to scale up to
    // pixels without leaving the doubles.
    const double roundingExtent = std::max(size * RelativeRounding, SmallestExtent);
    double scale = Huge;
    bool shaped = false;
    for (int a = 0; a < 2; ++a) {
        const double extent = high[a] - low[a];
        const bool real = extent > roundingExtent;
        scale = std::min(scale, room[a] / (real ? extent : roundingExtent));
        shaped = shaped || real;
    }
    if (!shaped) scale = std::min(scale, 1 / Eighth); // a single point, or all along the eye
    pixelsPerEighth_ = std::isfinite(scale) && scale > 0 ? scale : 1 / Eighth;
}

void PartCamera::MoveCentre(Vec3 eighthShift) {
    const Vec3 moved = eighthCentre_ + eighthShift;
    const auto within = [](double v) { return std::clamp(v, -LargestEighth, LargestEighth); };
    eighthCentre_ = {within(moved.x), within(moved.y), within(moved.z)};
}

void PartCamera::Pan(double dx, double dy) {
    const double right = std::clamp(dx / pixelsPerEighth_, -LargestEighth, LargestEighth);
    const double up = std::clamp(dy / pixelsPerEighth_, -LargestEighth, LargestEighth);
    MoveCentre(-right * right_ + up * up_);
}

void PartCamera::ZoomAt(double px, double py, double factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return;
    // The world offset of the pointer from the centre shrinks by the factor: it stays under it.
    const double ox = std::clamp((px - (area_.Left + area_.Right) * 0.5) / pixelsPerEighth_, -LargestEighth, LargestEighth);
    const double oy = std::clamp(((area_.Top + area_.Bottom) * 0.5 - py) / pixelsPerEighth_, -LargestEighth, LargestEighth);
    MoveCentre((ox - ox / factor) * right_ + (oy - oy / factor) * up_);
    pixelsPerEighth_ = std::clamp(pixelsPerEighth_ * factor, SmallestScale, LargestScale);
}

} // namespace kiv
