/*
 * Builds the facts that every cell of one repaint shares: the canvas font's metrics, the grid's
 * scroll position and column layout, and the active style's colours. The same PaintContext is
 * handed back until the grid's repaint counter moves on. Style colours are cached separately,
 * keyed by the active style.
 */
#include "RepaintContext.h"

#include "AnsiText.h"
#include "StyleManager.h"
#include "YornDBControls.h"

#include <QPainter>

namespace {

// The colours the paint rule reads of the active style, resolved once per style.
const kiv::StyleColors& ActiveStyleColors() {
    // The cache is keyed by the active style's address; a different style resolves the colours
    // again.
    static const VisualStyle* resolvedFor = nullptr;
    static bool resolved = false;
    static kiv::StyleColors colors;
    if (!resolved || resolvedFor != StyleManager::ActiveStyle()) {
        const auto value = [](const QColor& c) { return kiv::MakeColor(c.red(), c.green(), c.blue()); };
        colors.scGrid = value(StyleManager::GetStyleColor(QStringLiteral("scGrid")));
        colors.scPanel = value(StyleManager::GetStyleColor(QStringLiteral("scPanel")));
        for (int i = 0; i < kiv::StyleColors::SystemColorCount; ++i)
            colors.systemColors[i] = value(StyleManager::ColorToRGB(0xFF000000u | quint32(i)));
        resolvedFor = StyleManager::ActiveStyle();
        resolved = true;
    }
    return colors;
}

} // namespace

int RepaintContext::Measurer::TextWidth(std::string_view ansi) const {
    return owner_.Metrics().horizontalAdvance(AnsiToQString(ansi));
}

const kiv::PaintContext& RepaintContext::For(const TyornDBGrid& grid, const QPainter& canvas) {
    // A cell of the same repaint gets the context already built.
    if (built_ && repaint_ == grid.RepaintsBegun()) return context_;
    // The Measurer reads these metrics through its owner, so text widths follow the canvas font of
    // this repaint.
    metrics_.emplace(canvas.font());
    kiv::GridFacts& facts = context_.grid;
    facts.indicator = grid.Options().testFlag(dgIndicator);
    facts.leftCol = grid.LeftCol();
    facts.clientWidth = grid.ClientWidth();
    facts.frozenColumns = grid.FrozenColumns();
    for (int col = 0; col < kiv::DataColumnCount; ++col)
        facts.columnWidths[col] = col < grid.ColumnCount() && grid.isColumnHidden(col)
                                      ? kiv::GridFacts::HiddenWidth
                                      : grid.ColWidths(col + facts.ColumnOffset());
    context_.style = ActiveStyleColors();
    context_.measurer = &measurer_;
    repaint_ = grid.RepaintsBegun();
    built_ = true;
    return context_;
}
