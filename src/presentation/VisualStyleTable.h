#pragma once

#include "Color.h"

#include <span>
#include <string_view>

namespace kiv {

// The platform's system colour indexes (the low byte of a system colour).
enum SystemColor : int {
    clScrollBarIndex = 0,
    clActiveCaptionIndex = 2,
    clInactiveCaptionIndex = 3,
    clMenuIndex = 4,
    clWindowIndex = 5,
    clWindowFrameIndex = 6,
    clMenuTextIndex = 7,
    clWindowTextIndex = 8,
    clCaptionTextIndex = 9,
    clActiveBorderIndex = 10,
    clInactiveBorderIndex = 11,
    clHighlightIndex = 13,
    clHighlightTextIndex = 14,
    clBtnFaceIndex = 15,
    clBtnShadowIndex = 16,
    clGrayTextIndex = 17,
    clBtnTextIndex = 18,
    clInactiveCaptionTextIndex = 19,
    clBtnHighlightIndex = 20,
    cl3DDkShadowIndex = 21,
    cl3DLightIndex = 22,
    clInfoTextIndex = 23,
    clInfoBkIndex = 24,
};

// A visual style the program carries: its identity and colour tables (RGB colours, 0x00BBGGRR).
// The window's palette and style sheet and the paint rule of the command-line tool all derive from
// the one table, so a change here changes both alike.
struct VisualStyleTable {
    struct StyleColorEntry {
        std::string_view member; // "scGrid", "scPanel", ...
        Color color;
    };
    struct SystemColorEntry {
        SystemColor index;
        Color color;
    };
    struct FontColorEntry {
        std::string_view state; // "normal", "disabled", "hot", "statusPanel", "caption", "menuItem"
        Color color;
    };

    std::string_view name, version;
    std::span<const StyleColorEntry> styleColors;
    std::span<const SystemColorEntry> systemColors; // the ones the style replaces
    std::span<const FontColorEntry> fontColors;
    Color focusColor;
    Color alternateRowColor;

    // The colour of that member, or NoColor when the style has none.
    Color StyleColor(std::string_view member) const;
    // What the paint rule reads of this style.
    StyleColors PaintColors() const;
};

inline constexpr Color NoColor = 0xFFFFFFFF;

// The styles the program carries; the first is the one it starts with.
std::span<const VisualStyleTable> CarriedStyles();
// The built-in style YornSlateGray.
const VisualStyleTable& YornSlateGray();

} // namespace kiv
