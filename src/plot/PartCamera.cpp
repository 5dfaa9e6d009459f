#include "PartCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kiv {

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
    constexpr double Huge = std::numeric_limits<double>::max();
    double low[3] = {Huge, Huge, Huge}, high[3] = {-Huge, -Huge, -Huge};
    for (size_t i = 0; i < count; ++i) {
        const Vec3 p = points.Centre(i);
        const double along[3] = {Dot(p, right_), Dot(p, up_), Dot(p, toward_)};
        for (int a = 0; a < 3; ++a)
            low[a] = std::min(low[a], along[a]), high[a] = std::max(high[a], along[a]);
    }
    if (!count) {
        centre_ = {};
        scale_ = 1;
        return;
    }
    centre_ = 0.5 * (low[0] + high[0]) * right_ + 0.5 * (low[1] + high[1]) * up_ + 0.5 * (low[2] + high[2]) * toward_;
    const double width = std::max(1, area_.Right - area_.Left - 2 * margin);
    const double height = std::max(1, area_.Bottom - area_.Top - 2 * margin);
    const double spanX = high[0] - low[0], spanY = high[1] - low[1];
    double scale = std::min(spanX > 0 ? width / spanX : Huge, spanY > 0 ? height / spanY : Huge);
    if (!(scale < Huge) || !std::isfinite(scale)) scale = 1; // a single point, or all along the eye
    scale_ = scale;
}

void PartCamera::Pan(double dx, double dy) {
    centre_ = centre_ - (dx / scale_) * right_ + (dy / scale_) * up_;
}

void PartCamera::ZoomAt(double px, double py, double factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return;
    // The world offset of the pointer from the centre shrinks by the factor: it stays under it.
    const double ox = (px - (area_.Left + area_.Right) * 0.5) / scale_;
    const double oy = ((area_.Top + area_.Bottom) * 0.5 - py) / scale_;
    centre_ = centre_ + (ox - ox / factor) * right_ + (oy - oy / factor) * up_;
    scale_ *= factor;
}

} // namespace kiv
