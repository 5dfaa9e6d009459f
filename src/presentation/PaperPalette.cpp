/*
 * Maps screen paint-rule colours to paper colours: the style's grid and panel colours, resolved
 * once when built, become white, other fills are lightened channel by channel, and Apply rewrites
 * a cell's operations in place.
 */
#include "PaperPalette.h"

namespace kiv {
namespace {

uint8_t Lightened(uint8_t channel) {
    // Keeps KeptPercent of the channel's distance from white: 0 gives 255 - 255 * 40 / 100 = 153,
    // and 255 stays 255.
    return uint8_t(255 - (255 - channel) * PaperPalette::KeptPercent / 100);
}

} // namespace

PaperPalette::PaperPalette(const StyleColors& screen)
    : grid_(ColorToRGB(screen.scGrid, screen)), panel_(ColorToRGB(screen.scPanel, screen)) {}

Color PaperPalette::Fill(Color screenFill) const {
    if (screenFill == grid_ || screenFill == panel_) return clWhite;
    return MakeColor(Lightened(RedOf(screenFill)), Lightened(GreenOf(screenFill)),
                     Lightened(BlueOf(screenFill)));
}

void PaperPalette::Apply(DrawOpList& ops) const {
    for (DrawOp& op : ops) {
        if (op.kind == DrawOpKind::Fill) {
            op.color = Fill(op.color);
        } else if (op.kind == DrawOpKind::Text) {
            op.color = Ink;
            op.background = Fill(op.background);
        }
    }
}

} // namespace kiv
