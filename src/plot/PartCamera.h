#pragma once

#include "DrawOp.h"
#include "PartPoints.h"

#include <optional>
#include <string_view>

namespace kiv {

enum class PartViewKind { Top, Front, Side, Iso };
std::optional<PartViewKind> PartViewByName(std::string_view name); // "top", "front", "side", "iso"

// An orthographic view of the part onto an area of the picture, one scale on both screen axes:
// a world point P lands at the area's centre plus Scale * (P - Centre) along Right, and minus
// along Up (y down). Angles: azimuth turns about Z, elevation lifts the eye above the XY plane;
// (0, 0) is the front view (X right, Z up), elevation 90 the top (X right, Y up), azimuth 90 the
// side (Y right, Z up). The standard views set their axes exactly, so that their positions are the
// same on every system.
class PartCamera {
  public:
    static constexpr double DegreesPerPixel = 0.5;

    PartCamera() { SetView(PartViewKind::Iso); }

    void SetView(PartViewKind kind);
    void SetAngles(double azimuth, double elevation);
    // Turns the part about the centre as a drag of (dx, dy) pixels does.
    void Orbit(double dx, double dy);
    double Azimuth() const { return azimuth_; }
    double Elevation() const { return elevation_; }
    const Vec3& Right() const { return right_; }
    const Vec3& Up() const { return up_; }
    const Vec3& Toward() const { return toward_; } // from the part to the eye

    void SetArea(CellRect area) { area_ = area; }
    const CellRect& Area() const { return area_; }
    double Scale() const { return scale_; }
    const Vec3& Centre() const { return centre_; }

    double ScreenX(Vec3 p) const { return (area_.Left + area_.Right) * 0.5 + scale_ * Dot(p - centre_, right_); }
    double ScreenY(Vec3 p) const { return (area_.Top + area_.Bottom) * 0.5 - scale_ * Dot(p - centre_, up_); }

    // Centres the first `count` points and scales them to fill the area but a margin; keeps the angles.
    void Fit(const PartPoints& points, size_t count, int margin);
    // Moves the picture by a drag of (dx, dy) pixels.
    void Pan(double dx, double dy);
    // Scales by `factor` (above 1 shows more detail) keeping the world point under (px, py) in place.
    void ZoomAt(double px, double py, double factor);

  private:
    void SetAxes(Vec3 right, Vec3 up, Vec3 toward);

    double azimuth_ = 0, elevation_ = 0;
    Vec3 right_{1, 0, 0}, up_{0, 0, 1}, toward_{0, -1, 0};
    CellRect area_{0, 0, 1, 1};
    double scale_ = 1;
    Vec3 centre_;
};

} // namespace kiv
