#pragma once

#include "Color.h"
#include "DrawOp.h"
#include "MeasurementTable.h"

#include <array>
#include <optional>
#include <string_view>

namespace kiv {

// Data columns of the grid: ROWNO (0) to k2 (27).
inline constexpr int DataColumnCount = 28;

// Text width in pixels in the grid's current font, as the canvas would write the text.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual int TextWidth(std::string_view ansi) const = 0; // Windows-1252 bytes
};

// Every character the same width: for tests and the command-line tool.
class FixedWidthMeasurer final : public TextMeasurer {
  public:
    explicit FixedWidthMeasurer(int charWidth) : charWidth_(charWidth) {}
    int TextWidth(std::string_view ansi) const override { return charWidth_ * int(ansi.size()); }

  private:
    int charWidth_;
};

// The grid as the paint rule sees it.
struct GridFacts {
    bool indicator = false; // an indicator column is shown: column offset 1, x offset 15
    int leftCol = 0;        // grid column number of the first visible scrollable column
    int clientWidth = 0;    // width of the grid's client area
    int frozenColumns = 0;  // data columns 0.. kept at the left while the others scroll
    std::array<int, DataColumnCount> columnWidths = DefaultColumnWidths();

    // The widths the main window gives its columns.
    static constexpr std::array<int, DataColumnCount> DefaultColumnWidths() {
        std::array<int, DataColumnCount> widths{};
        widths.fill(80);
        widths[0] = 60;
        widths[1] = 150;
        widths[2] = 175;
        return widths;
    }
    int ColumnOffset() const { return indicator ? 1 : 0; }
    int XOffset() const { return indicator ? 15 : 0; }
    int FirstVisibleColumn() const { return leftCol - ColumnOffset(); }
    // A hidden column takes no pixels, not even its grid line.
    static constexpr int HiddenWidth = -1;
    bool Hidden(int column) const { return columnWidths[size_t(column)] == HiddenWidth; }
    // Where the scrolled part begins: right of the frozen columns and their grid lines.
    int ScrolledPartLeft() const {
        int x = XOffset();
        for (int i = 0; i < frozenColumns && i < DataColumnCount; ++i)
            if (!Hidden(i)) x += columnWidths[size_t(i)] + 1;
        return x;
    }
};

// What stays the same for every cell of one repaint.
struct PaintContext {
    GridFacts grid;
    StyleColors style;
    const TextMeasurer* measurer = nullptr; // must be set
};

// One cell to paint.
struct CellInput {
    std::optional<RowView> row; // the grid's current row; nullopt for the blank row of an empty table
    CellRect rect;
    int column = 0; // data column index 0..27
};

// The value text of a data column in a row: column 0 is ROWNO in decimal (written into out's
// storage), 1..27 the stored text.
std::string_view CellText(const RowView& row, int column, DrawOpList& out);

// The grid's cell paint rule (DBGridDrawColumnCell): clears out and fills it with the ordered
// operations that paint the cell; a header-row cell (line < 10, column > 0) paints the row's band
// and boxes up to its column. With frozen columns each part runs its header rows on its own: the
// frozen part from its first column, the scrolled part from its first visible column at the
// separator. A column outside 0..27 is handed to the grid's default drawing.
void PaintCell(const PaintContext& context, const CellInput& cell, DrawOpList& out);

} // namespace kiv
