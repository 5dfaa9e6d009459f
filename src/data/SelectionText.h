#pragma once

#include "MeasurementTable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace kiv {

// A rectangle of selected grid cells: shown rows top..bottom and columns left..right, both
// inclusive. A whole-table selection is one block, however many rows it holds.
struct CellBlock {
    size_t top = 0;
    size_t bottom = 0;
    int left = 0;
    int right = 0;
};

// The selected rows, as runs of neighbouring shown rows that have the same selected columns, in row
// order: bit c of columns stands for column c (columns from 64 on are not kept). Rows with no
// selected cell are left out; overlapping blocks count once.
struct RowRun {
    size_t first = 0;
    size_t last = 0;
    uint64_t columns = 0;
};
std::vector<RowRun> SelectedRowRuns(std::span<const CellBlock> blocks);

// Where the texts of selected cells come from: a table of rows and titled columns.
class CellTexts {
  public:
    virtual ~CellTexts() = default;
    virtual size_t RowCount() const = 0;
    virtual int ColumnCount() const = 0;
    // Append UTF-8 text. The values are asked for row by row, each row's after SeekRow.
    virtual void AppendTitle(std::string& out, int column) const = 0;
    virtual void SeekRow(size_t row) = 0;
    virtual void AppendValue(std::string& out, int column) const = 0;
};

// Shared between a copy's text being built, perhaps on another thread, and whoever watches it.
struct TextProgress {
    std::atomic<size_t> rowsDone{0};
    std::atomic<size_t> rowsTotal{0};
    std::atomic<bool> cancelRequested{false};
};

// Ends building a text whose watcher asked to stop.
class TextCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "text cancelled"; }
};

// The selected cells as text to paste elsewhere (UTF-8): one line per selected row in row order,
// each ended by "\n"; on it the values of every column selected anywhere, in column order,
// separated by tabs, empty where that row's cell is not selected; a value holding a tab, a CR, an
// LF or a double quote in double quotes (FieldQuoting). With titles, the first line holds the
// columns' titles. Parts of blocks beyond the rows and columns are ignored.
std::string SelectionText(CellTexts& cells, std::span<const CellBlock> blocks, bool withTitles);

// The same text in pieces of about TextPieceBytes, in order, for a caller that joins them where
// the text goes: building never holds more than the text and one piece's spare room. Throws
// TextCancelled when progress asks it to stop.
inline constexpr size_t TextPieceBytes = size_t(8) << 20;
std::vector<std::string> SelectionTextPieces(CellTexts& cells, std::span<const CellBlock> blocks,
                                             bool withTitles, TextProgress* progress = nullptr);

// The same for the table's shown rows, each value as the grid shows it: ROWNO in decimal, the
// other columns' stored text; titled with the field names, columns ROWNO .. k2.
std::string SelectionText(const MeasurementTable& table, std::span<const CellBlock> blocks, bool withTitles);
std::vector<std::string> SelectionTextPieces(const MeasurementTable& table, std::span<const CellBlock> blocks,
                                             bool withTitles, TextProgress* progress = nullptr);

// About how many bytes the table's text for the blocks takes: the selected rows' lines, written
// out as UTF-8, their line numbers and a tab per cell. Counted in one pass over the rows, without
// writing anything.
uint64_t SelectionTextEstimate(const MeasurementTable& table, std::span<const CellBlock> blocks);

} // namespace kiv
