#include "PlotAxes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kiv {
namespace {

constexpr double Largest = std::numeric_limits<double>::max();

double Clamped(double v) {
    return std::clamp(v, -Largest, Largest);
}

// Ranges narrower than this part of their values cannot be told apart from one value.
constexpr double NarrowestZoom = 1e-12;

AxisRange Zoomed(const AxisRange& r, double at, double factor) {
    AxisRange zoomed{Clamped(at - (at - r.low) * factor), Clamped(at + (r.high - at) * factor)};
    const double scale = std::max({std::fabs(zoomed.low), std::fabs(zoomed.high), 1e-300});
    if (!(zoomed.high * 0.5 - zoomed.low * 0.5 > scale * NarrowestZoom)) return r;
    return zoomed;
}

} // namespace

AxisRange FitRange(double low, double high) {
    if (low > high) std::swap(low, high);
    const double half = high * 0.5 - low * 0.5;
    const double room = half > 0 ? half * 0.06 : std::max(std::fabs(low) * 0.1, 1.0);
    return {Clamped(low - room), Clamped(high + room)};
}

AxisTicks NiceTicks(AxisRange range, int maxCount) {
    AxisTicks ticks;
    maxCount = std::max(maxCount, 1);
    const double half = range.high * 0.5 - range.low * 0.5;
    if (!(half > 0)) return ticks;
    // The step leaves at most maxCount ticks: maxCount steps cover the range.
    const double wanted = half / maxCount * 2;
    double power = std::pow(10.0, std::floor(std::log10(wanted)));
    double step = power;
    for (const double multiple : {1.0, 2.0, 5.0, 10.0}) {
        step = multiple * power;
        if (step >= wanted) break;
    }
    if (!std::isfinite(step)) {
        // Wider than the doubles reach: the one tick is zero.
        ticks.step = Largest;
        if (range.low <= 0 && range.high >= 0) ticks.values.push_back(0);
        return ticks;
    }
    ticks.step = step;
    const double first = std::ceil(range.low / step);
    for (double k = first;; ++k) {
        const double value = k * step;
        if (value > range.high || !std::isfinite(value)) break;
        ticks.values.push_back(std::fabs(value) < step * 1e-9 ? 0.0 : value);
        if (ticks.values.size() > size_t(maxCount) + 1) break; // rounding at the ends only
    }
    return ticks;
}

std::string TickLabel(double value, double step) {
    char text[64];
    const int stepExponent = int(std::floor(std::log10(step) + 1e-9));
    const bool plain = stepExponent >= -6 && std::max(std::fabs(value), step) < 1e12;
    std::to_chars_result done;
    if (plain) {
        done = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, std::max(0, -stepExponent));
    } else {
        // Enough digits to tell neighbouring ticks apart.
        const int valueExponent = value == 0 ? stepExponent : int(std::floor(std::log10(std::fabs(value))));
        done = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                             std::clamp(valueExponent - stepExponent, 0, 16));
    }
    std::string label(text, done.ptr);
    if (label.starts_with('-') && label.find_first_not_of("-0.") == std::string::npos) label.erase(0, 1); // no "-0"
    return label;
}

void PlotAxes::ZoomAt(double px, double py, double factor) {
    x_ = Zoomed(x_, ValueX(px), factor);
    y_ = Zoomed(y_, ValueY(py), factor);
}

void PlotAxes::Pan(double dx, double dy) {
    const double shiftX = (x_.high * 0.5 - x_.low * 0.5) * 2 * dx / Width();
    const double shiftY = (y_.high * 0.5 - y_.low * 0.5) * 2 * dy / Height();
    x_ = {Clamped(x_.low - shiftX), Clamped(x_.high - shiftX)};
    y_ = {Clamped(y_.low + shiftY), Clamped(y_.high + shiftY)};
}

} // namespace kiv
