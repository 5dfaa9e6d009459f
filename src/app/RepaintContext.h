#pragma once

#include "CellPainter.h"

#include <QFontMetrics>
#include <optional>

class QPainter;
class TyornDBGrid;

// What the paint rule reads of the grid, the style and the canvas font. It is the same for every
// cell of one repaint, so it is built at the repaint's first cell and reused until the next one.
class RepaintContext {
  public:
    // The context for a cell of the grid's repaint in progress, drawn on that canvas.
    const kiv::PaintContext& For(const TyornDBGrid& grid, const QPainter& canvas);
    // The canvas font's metrics of the repaint in progress (valid after For).
    const QFontMetrics& Metrics() const { return *metrics_; }
    // The next cell builds the context afresh, as if a new repaint had begun.
    void Forget() { built_ = false; }

  private:
    class Measurer final : public kiv::TextMeasurer {
      public:
        explicit Measurer(const RepaintContext& owner) : owner_(owner) {}
        int TextWidth(std::string_view ansi) const override;

      private:
        const RepaintContext& owner_;
    };

    bool built_ = false;
    unsigned repaint_ = 0;
    std::optional<QFontMetrics> metrics_;
    Measurer measurer_{*this};
    kiv::PaintContext context_;
};
