#pragma once

#include "Color.h"
#include "DrawOp.h"

namespace kiv {

// The grid's colours made for paper: the page stays white where the screen shows the style's dark
// grid and panel colours, every cell colour of the paint rule keeps its hue but is lightened so
// that a page takes little ink, and all text is dark on it. The screen look is the paint rule's
// colours unchanged.
class PaperPalette {
  public:
    // How much of a cell colour is kept; the rest is white.
    static constexpr int KeptPercent = 40;
    static constexpr Color Ink = MakeColor(0x20, 0x20, 0x20);
    static constexpr Color TitleFill = MakeColor(0xE4, 0xE4, 0xE4);

    explicit PaperPalette(const StyleColors& screen);

    // A fill of the paint rule on paper: the style's base colours white, any other lightened.
    Color Fill(Color screenFill) const;
    // Rewrites a cell's operations for paper: fills and text backgrounds through Fill, texts in Ink.
    void Apply(DrawOpList& ops) const;

  private:
    Color grid_;
    Color panel_;
};

} // namespace kiv
