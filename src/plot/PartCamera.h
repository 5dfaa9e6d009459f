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
// along Up (y down). Positions are worked out on an eighth of the coordinates, so that a point
// anywhere in the doubles, seen along any axis, and its distance from the centre stay finite; an
// eighth is exact for every ordinary number, so ordinary positions keep their last bit.
// Angles: azimuth turns about Z, elevation lifts the eye above the XY plane; (0, 0) is the front view (X right, Z up), elevation 90 the top (X right, Y up), azimuth 90 the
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
    // Pixels per world unit.
    double Scale() const { return pixelsPerEighth_ * Eighth; }

    double ScreenX(Vec3 p) const {
        return (area_.Left + area_.Right) * 0.5 + pixelsPerEighth_ * Dot(Eighth * p - eighthCentre_, right_);
    }
    double ScreenY(Vec3 p) const {
        return (area_.Top + area_.Bottom) * 0.5 - pixelsPerEighth_ * Dot(Eighth * p - eighthCentre_, up_);
    }

    // Centres the first `count` points and scales them to fill the area but a margin (a quarter of
    // the area on each side where the area is too small for it); keeps the angles. Points that
    // differ by no more than rounding at their size, or by too little to scale up to pixels, are
    // taken as one point, shown at one pixel per unit where that fits.
    void Fit(const PartPoints& points, size_t count, int margin);
    // Moves the picture by a drag of (dx, dy) pixels.
    void Pan(double dx, double dy);
    // Scales by `factor` (above 1 shows more detail) keeping the world point under (px, py) in place.
    void ZoomAt(double px, double py, double factor);

  private:
    static constexpr double Eighth = 0.125;
    void SetAxes(Vec3 right, Vec3 up, Vec3 toward);
    void MoveCentre(Vec3 eighthShift);

    double azimuth_ = 0, elevation_ = 0;
    Vec3 right_{1, 0, 0}, up_{0, 0, 1}, toward_{0, -1, 0};
    CellRect area_{0, 0, 1, 1};
    double pixelsPerEighth_ = 1 / Eighth;
    Vec3 eighthCentre_; // an eighth of the world point shown at the area's centre
};

} // namespace kiv
