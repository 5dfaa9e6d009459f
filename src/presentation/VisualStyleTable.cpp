/*
 * Holds the one visual style the program carries, YornSlateGray, as constant tables, and answers
 * lookups on it. Style colours are found by member name with a linear scan. System colours are
 * copied into a paint-colour record at their index. The carried list and the built-in style both
 * come from the same array entry, so the first carried style is YornSlateGray.
 */
#include "VisualStyleTable.h"

#include <array>

namespace kiv {
namespace {

// StyleColor scans these entries in order and returns the first match, so a name listed twice
// would answer with its first entry. Many members share one colour: the grid, edit, list and tree
// members use 75,90,98, and the panels and windows use 65,71,79.
constexpr VisualStyleTable::StyleColorEntry SlateGrayStyleColors[] = {
    {"scGrid", MakeColor(75, 90, 98)},
    {"scEdit", MakeColor(75, 90, 98)},
    {"scEditDisabled", MakeColor(75, 90, 98)},
    {"scComboBox", MakeColor(75, 90, 98)},
    {"scComboBoxDisabled", MakeColor(75, 90, 98)},
    {"scListBox", MakeColor(75, 90, 98)},
    {"scListBoxDisabled", MakeColor(75, 90, 98)},
    {"scListView", MakeColor(75, 90, 98)},
    {"scTreeView", MakeColor(75, 90, 98)},
    {"scCategoryButtons", MakeColor(75, 90, 98)},
    {"scCategoryPanelGroup", MakeColor(75, 90, 98)},
    {"scPanel", MakeColor(65, 71, 79)},
    {"scPanelDisabled", MakeColor(65, 71, 79)},
    {"scWindow", MakeColor(65, 71, 79)},
    {"scSplitter", MakeColor(65, 71, 79)},
    {"scGenericBackground", MakeColor(65, 71, 79)},
    {"scButtonNormal", MakeColor(45, 53, 59)},
    {"scButtonHot", MakeColor(45, 53, 59)},
    {"scButtonPressed", MakeColor(45, 53, 59)},
    {"scButtonFocused", MakeColor(45, 53, 59)},
    {"scButtonDisabled", MakeColor(51, 65, 72)},
    {"scBorder", MakeColor(41, 50, 56)},
    {"scGenericGradientBase", MakeColor(66, 82, 90)},
    {"scHintGradientBase", MakeColor(66, 82, 90)},
    {"scHintGradientEnd", MakeColor(66, 82, 90)},
    {"scCategoryButtonsGradientBase", MakeColor(66, 82, 90)},
    {"scToolBarGradientBase", MakeColor(66, 82, 90)},
    {"scGenericGradientEnd", MakeColor(55, 71, 79)},
    {"scCategoryButtonsGradientEnd", MakeColor(55, 71, 79)},
    {"scToolBarGradientEnd", MakeColor(55, 71, 79)},
};

// Lists only the system colours the style replaces. PaintColors writes each one into the slot
// numbered by its index, so a slot whose index is not listed keeps what a fresh StyleColors holds.
constexpr VisualStyleTable::SystemColorEntry SlateGraySystemColors[] = {
    {clScrollBarIndex, MakeColor(14, 14, 14)},
    {clActiveCaptionIndex, MakeColor(44, 50, 56)},
    {clInactiveCaptionIndex, MakeColor(0, 0, 0)},
    {clMenuIndex, MakeColor(0, 0, 0)},
    {clWindowIndex, MakeColor(81, 90, 98)},
    {clWindowFrameIndex, MakeColor(38, 50, 56)},
    {clMenuTextIndex, MakeColor(255, 255, 255)},
    {clWindowTextIndex, MakeColor(255, 255, 255)},
    {clCaptionTextIndex, MakeColor(255, 255, 255)},
    {clActiveBorderIndex, MakeColor(44, 50, 56)},
    {clInactiveBorderIndex, MakeColor(128, 128, 128)},
    {clHighlightIndex, MakeColor(91, 125, 157)},
    {clHighlightTextIndex, MakeColor(255, 255, 255)},
    {clBtnFaceIndex, MakeColor(65, 71, 79)},
    {clBtnShadowIndex, MakeColor(27, 40, 46)},
    {clGrayTextIndex, MakeColor(128, 128, 128)},
    {clBtnTextIndex, MakeColor(255, 255, 255)},
    {clInactiveCaptionTextIndex, MakeColor(255, 255, 255)},
    {clBtnHighlightIndex, MakeColor(95, 107, 113)},
    {cl3DDkShadowIndex, MakeColor(33, 40, 46)},
    {cl3DLightIndex, MakeColor(95, 107, 113)},
    {clInfoTextIndex, MakeColor(255, 255, 255)},
    {clInfoBkIndex, MakeColor(0, 0, 0)},
};

// Colours per font state, which neither method in this file reads.
constexpr VisualStyleTable::FontColorEntry SlateGrayFontColors[] = {
    {"normal", MakeColor(255, 255, 255)},  {"disabled", MakeColor(128, 128, 128)},
    {"hot", MakeColor(116, 150, 182)},     {"statusPanel", MakeColor(192, 192, 192)},
    {"caption", MakeColor(255, 255, 255)}, {"menuItem", MakeColor(255, 255, 255)},
};

// The spans view the static arrays above, which exist for the whole program, so the table's views
// stay valid for as long as it is used.
const std::array<VisualStyleTable, 1> Styles{VisualStyleTable{
    .name = "YornSlateGray",
    .version = "1.0",
    .styleColors = SlateGrayStyleColors,
    .systemColors = SlateGraySystemColors,
    .fontColors = SlateGrayFontColors,
    .focusColor = MakeColor(91, 125, 157),
    .alternateRowColor = MakeColor(78, 97, 105),
}};

} // namespace

// Gives NoColor for a member the table lacks. For example, StyleColor("scMissing") compares all 30
// entries, finds no match and returns NoColor.
Color VisualStyleTable::StyleColor(std::string_view member) const {
    for (const StyleColorEntry& entry : styleColors)
        if (entry.member == member) return entry.color;
    return NoColor;
}

StyleColors VisualStyleTable::PaintColors() const {
    StyleColors colors;
    colors.scGrid = StyleColor("scGrid");
    colors.scPanel = StyleColor("scPanel");
    // The enum's value is the slot, so clHighlightIndex writes slot 13. systemColors needs room up
    // to index 24, the largest index listed.
    for (const SystemColorEntry& entry : systemColors)
        colors.systemColors[size_t(entry.index)] = entry.color;
    return colors;
}

std::span<const VisualStyleTable> CarriedStyles() {
    return Styles;
}

const VisualStyleTable& YornSlateGray() {
    // Index 0 is the only entry, which is the same object CarriedStyles lists first.
    return Styles[0];
}

} // namespace kiv
