#pragma once

#include "DrawOp.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiv {

// The values an axis spans, lowest and highest, both shown.
struct AxisRange {
    double low = 0;
    double high = 1;
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// The range that shows every value from `low` to `high` with a little room on both sides; a
// single value gets room around it. Never beyond the doubles.
AxisRange FitRange(double low, double high);

// Ticks at every multiple of a 1-2-5 step (1, 2 or 5 times a power of ten) inside the range, the
// smallest such step that gives at most `maxCount` of them.
struct AxisTicks {
    double step = 1;
    std::vector<double> values;
};
AxisTicks NiceTicks(AxisRange range, int maxCount);
// The ticks of an axis `pixels` long: about one every `spacing` pixels, and at least
// ReadableTickCount of them (denser 1-2-5 steps) where neighbouring ticks stay `labelPixels(ticks)`
// apart, the room their labels take along the axis.
inline constexpr size_t ReadableTickCount = 4;
AxisTicks ReadableTicks(AxisRange range, int pixels, int spacing,
                        const std::function<double(const AxisTicks&)>& labelPixels);
// The largest 1-2-5 step (1, 2 or 5 times a power of ten) that is at most `limit`; 0 where there
// is none (`limit` not positive, or beyond the doubles' steps).
double NiceStepAtMost(double limit);
// A tick's label: as many decimals as the step needs, "." as the decimal point; exponent form for
// very large or small steps.
std::string TickLabel(double value, double step);

// Both axes, linear, mapped onto the plot area of a picture (pixels, y down). A value maps to
// area.Left + (x - low) / (high - low) * width, and y the other way up.
class PlotAxes {
  public:
    PlotAxes() = default;
    PlotAxes(CellRect area, AxisRange x, AxisRange y) : area_(area), x_(x), y_(y) {}

    const CellRect& Area() const { return area_; }
    int Width() const { return area_.Right - area_.Left; }
    int Height() const { return area_.Bottom - area_.Top; }
    const AxisRange& X() const { return x_; }
    const AxisRange& Y() const { return y_; }

    // The position of a value in the picture, continuous.
    double PixelX(double x) const { return area_.Left + Fraction(x, x_) * Width(); }
    double PixelY(double y) const { return area_.Top + (1 - Fraction(y, y_)) * Height(); }
    double ValueX(double px) const { return Value((px - area_.Left) / Width(), x_); }
    double ValueY(double py) const { return Value(1 - (py - area_.Top) / Height(), y_); }

    // The area's pixel (column, row from its top-left) a value lies in; nullopt outside the ranges.
    // The high end belongs to the last pixel.
    std::optional<int> ColumnOf(double x) const { return Cell(Fraction(x, x_), Width()); }
    std::optional<int> RowOf(double y) const {
        const double fraction = Fraction(y, y_);
        return fraction >= 0 && fraction <= 1 ? Cell(1 - fraction, Height()) : std::nullopt;
    }

    // Zooms both axes by `factor` (below 1 shows less) keeping the value under (px, py) in place.
    void ZoomAt(double px, double py, double factor);
    // Moves the shown ranges by a drag of (dx, dy) pixels.
    void Pan(double dx, double dy);

  private:
    // Halves first, so that a range across the whole of the doubles stays finite.
    static double Fraction(double v, const AxisRange& r) { return (v * 0.5 - r.low * 0.5) / (r.high * 0.5 - r.low * 0.5); }
    static double Value(double fraction, const AxisRange& r) {
        return 2 * (r.low * 0.5 + fraction * (r.high * 0.5 - r.low * 0.5));
    }
    static std::optional<int> Cell(double fraction, int cells) {
        if (!(fraction >= 0 && fraction <= 1)) return std::nullopt;
        const int cell = int(fraction * cells);
        return cell < cells ? cell : cells - 1;
    }

    CellRect area_{0, 0, 1, 1};
    AxisRange x_, y_;
};

} // namespace kiv
