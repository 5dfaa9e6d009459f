/*
 * Resolves system colours to RGB through a style's table, picks white or black text for a
 * background by integer luma, and writes an RGB colour as "#rrggbb".
 */
#include "Color.h"

namespace kiv {

Color ColorToRGB(Color color, const StyleColors& style) {
    if (!IsSystemColor(color)) return color;
    const int index = SystemColorIndex(color);
    // The style's value is masked to its low three bytes, so the result never reads as a system
    // colour again.
    return index < StyleColors::SystemColorCount ? style.systemColors[size_t(index)] & 0x00FFFFFF : clBlack;
}

Color ContrastTextColor(Color color, const StyleColors& style) {
    const Color rgb = ColorToRGB(color, style);
    // The weights sum to 1000, so pure red (255, 0, 0) weighs 76245, at most 127500, and gets
    // white text.
    const int weighted = 299 * RedOf(rgb) + 587 * GreenOf(rgb) + 114 * BlueOf(rgb);
    return weighted <= 127500 ? clWhite : clBlack;
}

std::string HexColor(Color rgb) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out = "#";
    for (uint8_t byte : {RedOf(rgb), GreenOf(rgb), BlueOf(rgb)}) {
        out += Digits[byte >> 4];
        out += Digits[byte & 0xF];
    }
    return out;
}

} // namespace kiv
