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

// Too narrow to tell from one value: within rounding of its values' size, or narrower than the
// normal doubles (a denormal width has too few bits to place anything).
bool TooNarrow(double low, double high) {
    const double scale = std::max({std::fabs(low), std::fabs(high), std::numeric_limits<double>::min() / NarrowestZoom});
    return !(high * 0.5 - low * 0.5 > scale * NarrowestZoom);
}

AxisRange Zoomed(const AxisRange& r, double at, double factor) {
    AxisRange zoomed{Clamped(at - (at - r.low) * factor), Clamped(at + (r.high - at) * factor)};
    if (TooNarrow(zoomed.low, zoomed.high)) return r;
    return zoomed;
}

} // namespace

AxisRange FitRange(double low, double high) {
    if (low > high) std::swap(low, high);
    if (TooNarrow(low, high)) {
        // One value, as far as the doubles can tell: room around it at its own size.
        const double value = low * 0.5 + high * 0.5, room = std::max(std::fabs(value) * 0.1, 1.0);
        return {Clamped(value - room), Clamped(value + room)};
    }
    const double room = (high * 0.5 - low * 0.5) * 0.06;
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
    // Rounding at the ends may add one; a range too narrow for its step to count on (multiples
    // past 2^53) gives repeats, which end it.
    for (double k = first; ticks.values.size() <= size_t(maxCount); ++k) {
        const double value = k * step;
        if (value > range.high || !std::isfinite(value)) break;
        const double tick = std::fabs(value) < step * 1e-9 ? 0.0 : value;
        if (!ticks.values.empty() && !(tick > ticks.values.back())) break;
        ticks.values.push_back(tick);
    }
    return ticks;
}

AxisTicks ReadableTicks(AxisRange range, int pixels, int spacing,
                        const std::function<double(const AxisTicks&)>& labelPixels) {
    const int preferred = std::max(2, pixels / std::max(spacing, 1));
    AxisTicks ticks = NiceTicks(range, preferred);
    const double half = range.high * 0.5 - range.low * 0.5;
    if (!(half > 0)) return ticks;
    // A count of c leaves a step of at most 2.5 range / c, so three times the wanted count always
    // gives as many ticks.
    for (int count = preferred + 1;
         ticks.values.size() < ReadableTickCount && count <= int(ReadableTickCount) * 3 + 1; ++count) {
        AxisTicks denser = NiceTicks(range, count);
        if (denser.values.size() <= ticks.values.size()) continue;
        const double apart = denser.step * 0.5 / half * pixels;
        // A denser step has labels no shorter and closer together: none after it fits either.
        if (!(apart >= labelPixels(denser))) break;
        ticks = std::move(denser);
    }
    return ticks;
}

double NiceStepAtMost(double limit) {
    if (!(limit > 0) || !std::isfinite(limit)) return 0;
    const double power = std::pow(10.0, std::floor(std::log10(limit)));
    if (!(power > 0) || !std::isfinite(power)) return 0;
    // log10 may round across a power of ten: the largest fitting multiple is looked for from the
    // power above down.
    for (const double base : {power * 10, power, power / 10})
        for (const double multiple : {5.0, 2.0, 1.0})
            if (const double step = multiple * base; step <= limit && step > 0) return step;
    return 0;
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
