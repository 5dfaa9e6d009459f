#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kiv {

// A colour as the platform holds it: 0x00BBGGRR (red in the low byte). A value whose high byte is
// 0xFF is a system colour; its low byte is the system colour index.
using Color = uint32_t;

inline constexpr Color MakeColor(uint8_t r, uint8_t g, uint8_t b) {
    return Color(r) | Color(g) << 8 | Color(b) << 16;
}
inline constexpr uint8_t RedOf(Color c) {
    return uint8_t(c);
}
inline constexpr uint8_t GreenOf(Color c) {
    return uint8_t(c >> 8);
}
inline constexpr uint8_t BlueOf(Color c) {
    return uint8_t(c >> 16);
}
inline constexpr bool IsSystemColor(Color c) {
    return (c >> 24) == 0xFF;
}
inline constexpr int SystemColorIndex(Color c) {
    return int(c & 0xFF);
}

inline constexpr Color clWhite = 0x00FFFFFF;
inline constexpr Color clBlack = 0x00000000;
inline constexpr Color clInactiveCaptionText = 0xFF000013;

// The cell colours of the grid.
inline constexpr Color FeatNameColor = 0x00008000;
inline constexpr Color FeatValueColor = 0x0043A63B;
inline constexpr Color TolColor = 0x0000C0C0;
inline constexpr Color TxtColor = 0x00D4B38C;
inline constexpr Color MstColor = 0x00C3C3DF;
inline constexpr Color RelevantColor = 0x00769D67;
inline constexpr Color RelevantOtherColor = 0x00A08080;
inline constexpr Color HeaderBoxColor = 0x00A067A0;

// What the active visual style says about colours: its grid and panel colours and the RGB value of
// every system colour index. The Qt side fills it from the style in use.
struct StyleColors {
    static constexpr int SystemColorCount = 31;
    Color scGrid = 0;
    Color scPanel = 0;
    std::array<Color, SystemColorCount> systemColors{}; // indexed by system colour index
};

// A system colour becomes the style's RGB value for its index (black for an index the style does
// not know); an RGB colour comes back unchanged.
Color ColorToRGB(Color color, const StyleColors& style);

// White when the colour is dark enough for white text, else black. Integer luma, so that the
// colours exactly on the boundary (299 R + 587 G + 114 B = 127500) reliably give white.
Color ContrastTextColor(Color color, const StyleColors& style);

// "#rrggbb" in lower case of an RGB colour.
std::string HexColor(Color rgb);

} // namespace kiv
