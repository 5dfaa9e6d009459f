/*
 * Turns one grid cell into an ordered list of draw operations. PaintCell picks the cell's text,
 * fills the cell with a background chosen from the row's TYPE and the column, and writes the text
 * right-aligned when it reads as a number, left-aligned otherwise. Cells of the header lines
 * (below HeaderRowLimit, column above 0) go to PaintHeaderRow instead. For each call, it repaints
 * the band and every value box of its part from the first column up to this cell, so each cell's
 * result stands on its own.
 */
#include "CellPainter.h"

#include "ElementTypes.h"
#include "NumberText.h"
#include "RelevanceMatrix.h"

#include <algorithm>

namespace kiv {
namespace {

// Pixels between a cell's left or right edge and its text, and between its top and the text.
constexpr int TextInset = 3;

// The tests run in a fixed order, and the first that applies decides: feature types, then "OPR",
// then tolerance types, then text records, then MstRecordType records, then all other rows.
Color ChooseCellColor(const RowView& row, std::string_view type, int column, std::string_view value,
                      Color base) {
    if (IsFeatureType(type)) {
        switch (column) {
        case 2:
            return FeatNameColor;
        case 3:
        case 4:
        case 5:
        case 10:
        case 11:
            return FeatValueColor;
        case 16:
            return TolColor;
        case 21:
            return TxtColor;
        case 22:
            return MstColor;
        default:
            return IsRelevantColumn(type, column) ? RelevantColor : base;
        }
    }
    // OPR rows colour every column after the first two.
    if (type == "OPR") return column > 1 ? RelevantColor : base;
    if (IsToleranceType(type)) return IsRelevantColumn(type, column) ? TolColor : base;
    const int32_t recordType = row.RecordType();
    // In text records every column but column 0 is coloured, except a value that is exactly "TXT".
    if (recordType == TextRecordType) return column > 0 && value != "TXT" ? TxtColor : base;
    if (recordType == MstRecordType) return column > 1 ? MstColor : base;
    return IsRelevantColumn(type, column) ? RelevantOtherColor : base;
}

// The running-text layout of the first nine lines: a band in the base colour and one box per
// non-empty value, from the first visible column of the cell's part up to this cell's, each
// redrawn on every call.
void PaintHeaderRow(const PaintContext& context, const RowView& row, const CellInput& cell, Color base,
                    DrawOpList& out) {
    const GridFacts& grid = context.grid;
    const CellRect& rect = cell.rect;
    const bool frozen = cell.column < grid.frozenColumns;
    // A frozen cell's part starts at column 0 right after the indicator offset. A scrolled cell's
    // part starts at the first visible scrollable column, never left of the frozen ones.
    const int first = frozen ? 0 : std::max(grid.FirstVisibleColumn(), grid.frozenColumns);
    const int x0 = frozen ? grid.XOffset() : grid.ScrolledPartLeft();
    const int right = frozen ? grid.ScrolledPartLeft() : grid.clientWidth;
    // Column 1 lays the band from its own left edge across its part. In a part that starts past
    // column 1, each cell lays it from the part's left edge. Other cells rely on the band their
    // part's first header cell laid.
    if (cell.column == 1)
        out.AddFill({rect.Left, rect.Top, right, rect.Bottom}, base);
    else if (first > 1)
        out.AddFill({x0, rect.Top, right, rect.Bottom}, base);

    const Color textColor = ContrastTextColor(HeaderBoxColor, context.style);
    int x = x0;
    // x advances past every visible column before this one, column 0 included, but column 0 never
    // gets a box; hidden columns add no width at all.
    for (int i = 0; i <= cell.column; ++i) {
        if (i < first || grid.Hidden(i)) continue;
        const int columnWidth = grid.columnWidths[size_t(i)];
        if (i > 0) {
            const std::string_view value = row.Text(i);
            if (!value.empty()) {
                // A box is at least its column's width and grows for longer text. With the 3-pixel
                // inset, a 100-pixel text in an 80-pixel column makes a 106-pixel box that spills
                // into the next column, and a later box drawn there covers it.
                const int boxWidth =
                    std::max(context.measurer->TextWidth(value) + 2 * TextInset, columnWidth);
                out.AddFill({x, rect.Top, x + boxWidth, rect.Bottom}, HeaderBoxColor);
                out.AddText(x + TextInset, rect.Top + TextInset, textColor, HeaderBoxColor, value);
            }
        }
        x += columnWidth + 1; // the column and its grid line
    }
}

} // namespace

std::string_view CellText(const RowView& row, int column, DrawOpList& out) {
    // The ROWNO text is written into out's storage, so the returned view lives only as long as out
    // keeps that storage.
    return column == MeasurementTable::RowNoField ? out.StoreNumber(row.RowNo()) : row.Text(column);
}

void PaintCell(const PaintContext& context, const CellInput& cell, DrawOpList& out) {
    // Cleared first, so no operation left over from the previous cell is painted again.
    out.clear();
    if (!cell.row || cell.column < 0 || cell.column >= DataColumnCount) {
        out.AddDefault();
        return;
    }
    const RowView& row = *cell.row;
    const std::string_view type = row.Text(MeasurementTable::TypeField);
    // Rows with an empty TYPE take the style's panel colour, the others its grid colour, both
    // resolved to RGB.
    const Color base = ColorToRGB(type.empty() ? context.style.scPanel : context.style.scGrid, context.style);

    // Column 0 of a header line falls through and is painted like any other cell.
    if (row.RowNo() < HeaderRowLimit && cell.column > 0) {
        PaintHeaderRow(context, row, cell, base, out);
        return;
    }

    const std::string_view value = CellText(row, cell.column, out);
    const Color fill = value.empty() ? base : ChooseCellColor(row, type, cell.column, value, base);
    out.AddFill(cell.rect, fill);
    // The ROWNO text uses one fixed system colour, whatever the fill beneath it.
    const Color textColor = cell.column == MeasurementTable::RowNoField
                                ? ColorToRGB(clInactiveCaptionText, context.style)
                                : ContrastTextColor(fill, context.style);
    if (value.empty()) return; // writing nothing leaves no trace
    const int y = cell.rect.Top + TextInset;
    // Number text ends TextInset pixels before the right edge: the text's measured width is
    // subtracted from that point.
    if (IsNumberText(value))
        out.AddText(cell.rect.Right - context.measurer->TextWidth(value) - TextInset, y, textColor, fill,
                    value);
    else
        out.AddText(cell.rect.Left + TextInset, y, textColor, fill, value);
}

} // namespace kiv
