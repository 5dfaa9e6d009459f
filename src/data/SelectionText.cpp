/*
 * Turns a grid selection of rectangular cell blocks into tab-separated text. SelectedRowRuns
 * sweeps the blocks into runs of consecutive rows that share one column set. LayoutOf clips the
 * blocks to the table and unites the runs' columns. SelectionTextPieces then writes a title line
 * and one line per selected row through a CellTexts source, in pieces of about TextPieceBytes.
 * TableTexts is that source for a MeasurementTable's shown rows, and SelectionTextEstimate sizes
 * the text from the rows' spans without building it.
 */
#include "SelectionText.h"

#include "FieldQuoting.h"
#include "Windows1252.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>

namespace kiv {
namespace {

constexpr int MaskColumns = 64;

uint64_t ColumnMask(int left, int right) {
    left = std::max(left, 0);
    right = std::min(right, MaskColumns - 1);
    if (left > right) return 0;
    // A shift by 64 is undefined, so the mask up to column 63 is taken whole; left 2 and right 4
    // give 0x1C.
    const uint64_t upToRight = right == MaskColumns - 1 ? ~uint64_t(0) : (uint64_t(1) << (right + 1)) - 1;
    return upToRight & ~((uint64_t(1) << left) - 1);
}

} // namespace

std::vector<RowRun> SelectedRowRuns(std::span<const CellBlock> blocks) {
    // A sweep down the rows: each block opens its columns at its top and closes them after its
    // bottom; a column stays selected while any block holding it is open.
    struct Edge {
        size_t row;
        uint64_t columns;
        int step; // +1 opens, -1 closes
    };
    std::vector<Edge> edges;
    edges.reserve(blocks.size() * 2);
    for (const CellBlock& block : blocks) {
        const uint64_t columns = ColumnMask(block.left, block.right);
        if (columns == 0 || block.top > block.bottom) continue;
        edges.push_back({block.top, columns, +1});
        // A block reaching SIZE_MAX stays open to the end, since bottom + 1 would wrap to 0.
        if (block.bottom != SIZE_MAX) edges.push_back({block.bottom + 1, columns, -1});
    }
    // Edges are ordered by row alone: all edges of one row are applied before its columns are
    // read, so their order among themselves does not matter.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.row < b.row; });

    std::vector<RowRun> runs;
    std::array<uint32_t, MaskColumns> open{};
    // Blocks over rows 0..4, columns 1..2 and rows 3..6, columns 2..3 give the runs 0..2 {1,2},
    // 3..4 {1,2,3} and 5..6 {2,3}.
    for (size_t i = 0; i < edges.size();) {
        const size_t row = edges[i].row;
        // Each counter counts the open blocks holding its column; a -1 step wraps the unsigned
        // counter down, so it is back at 0 when the last of those blocks closes.
        for (; i < edges.size() && edges[i].row == row; ++i)
            for (uint64_t bits = edges[i].columns; bits != 0; bits &= bits - 1)
                open[std::countr_zero(bits)] += edges[i].step;
        uint64_t columns = 0;
        for (int c = 0; c < MaskColumns; ++c)
            if (open[c] != 0) columns |= uint64_t(1) << c;
        // With no block open, the rows up to the next edge are a gap and get no run.
        if (columns == 0) continue;
        // A run lasts until the row before the next edge, where the column set may change.
        const size_t last = i < edges.size() ? edges[i].row - 1 : SIZE_MAX;
        // Blocks over rows 0..4 and 5..9 with the same columns meet at one row, so they make the
        // single run 0..9.
        if (!runs.empty() && runs.back().columns == columns && runs.back().last + 1 == row)
            runs.back().last = last;
        else
            runs.push_back({row, last, columns});
    }
    return runs;
}

namespace {

struct SelectedLayout {
    std::vector<RowRun> runs;
    std::vector<int> columns; // every column selected anywhere, in order
    size_t rows = 0;
};

SelectedLayout LayoutOf(size_t rowCount, int columnCount, std::span<const CellBlock> blocks) {
    const int lastColumn = std::min(columnCount, MaskColumns) - 1;
    std::vector<CellBlock> inTable;
    inTable.reserve(blocks.size());
    for (CellBlock block : blocks) {
        // A table of no rows skips every block, so rowCount - 1 never wraps, and clamping bottom
        // leaves no open-ended run for the loops below.
        if (block.top >= rowCount) continue;
        block.bottom = std::min(block.bottom, rowCount - 1);
        // left stays as given, because ColumnMask clamps it to 0.
        block.right = std::min(block.right, lastColumn);
        inTable.push_back(block);
    }
    SelectedLayout layout;
    layout.runs = SelectedRowRuns(inTable);
    uint64_t anyColumns = 0;
    for (const RowRun& run : layout.runs) {
        anyColumns |= run.columns;
        layout.rows += run.last - run.first + 1;
    }
    // Columns come out ascending, so columns.front() is the leftmost.
    for (uint64_t bits = anyColumns; bits != 0; bits &= bits - 1)
        layout.columns.push_back(std::countr_zero(bits));
    return layout;
}

// A value as a field of tab-separated text: what the cells appended, quoted when it must be.
void QuoteLastField(std::string& out, size_t start, std::string& scratch) {
    const std::string_view field(out.data() + start, out.size() - start);
    if (!NeedsQuotes(field, Delimited::Tabs)) return;
    // field views into out, which resize and AppendField change, so the value is copied first;
    // scratch is reused across cells.
    scratch.assign(field);
    out.resize(start);
    AppendField(out, scratch, Delimited::Tabs);
}

} // namespace

std::vector<std::string> SelectionTextPieces(CellTexts& cells, std::span<const CellBlock> blocks,
                                             bool withTitles, TextProgress* progress) {
    const SelectedLayout layout = LayoutOf(cells.RowCount(), cells.ColumnCount(), blocks);
    const std::vector<int>& columns = layout.columns;
    if (progress) progress->rowsTotal = layout.rows;

    // A row stays in one piece: the room beyond a piece's size takes the longest row there is.
    constexpr size_t Spare = 64 * 1024;
    std::vector<std::string> pieces;
    std::string out, scratch;
    const auto startPiece = [&] {
        if (!out.empty()) pieces.push_back(std::move(out));
        // A moved-from string holds no known contents, so out is reset before it reserves.
        out = std::string();
        out.reserve(std::min<size_t>(TextPieceBytes + Spare, layout.rows * columns.size() * 8 + Spare));
    };
    startPiece();
    if (withTitles && !columns.empty()) {
        for (const int c : columns) {
            // columns holds distinct numbers, so only the first gets no tab before it.
            if (c != columns.front()) out += '\t';
            const size_t start = out.size();
            cells.AppendTitle(out, c);
            QuoteLastField(out, start, scratch);
        }
        out += '\n';
    }
    size_t rowsDone = 0;
    for (const RowRun& run : layout.runs) {
        for (size_t row = run.first; row <= run.last; ++row) {
            // The size is checked only before a row starts, so a row is never split across pieces.
            if (out.size() >= TextPieceBytes) startPiece();
            // Every 4096 rows the cancel flag is read and the count is published; a cancel throws
            // TextCancelled, and no pieces are returned.
            if (progress && (++rowsDone & 4095) == 0) {
                if (progress->cancelRequested.load(std::memory_order_relaxed)) throw TextCancelled();
                progress->rowsDone.store(rowsDone, std::memory_order_relaxed);
            }
            cells.SeekRow(row);
            for (const int c : columns) {
                if (c != columns.front()) out += '\t';
                // The tab comes before this skip, so a column the run does not select stays an
                // empty field, and every line has as many fields as the title line.
                if ((run.columns >> c & 1) == 0) continue;
                const size_t start = out.size();
                cells.AppendValue(out, c);
                QuoteLastField(out, start, scratch);
            }
            out += '\n';
        }
    }
    if (!out.empty()) pieces.push_back(std::move(out));
    // Ends at the exact total, which the 4096-row steps only approach.
    if (progress) progress->rowsDone = layout.rows;
    return pieces;
}

namespace {

std::string Joined(std::vector<std::string> pieces) {
    // A single piece is moved out without copying.
    if (pieces.size() == 1) return std::move(pieces.front());
    size_t size = 0;
    for (const std::string& piece : pieces)
        size += piece.size();
    std::string text;
    text.reserve(size);
    for (std::string& piece : pieces) {
        text += piece;
        // Each piece is freed once it is copied, so the pieces and the joined text are never all
        // held at once.
        std::string().swap(piece);
    }
    return text;
}

} // namespace

std::string SelectionText(CellTexts& cells, std::span<const CellBlock> blocks, bool withTitles) {
    return Joined(SelectionTextPieces(cells, blocks, withTitles));
}

namespace {

class TableTexts final : public CellTexts {
  public:
    explicit TableTexts(const MeasurementTable& table) : table_(table) {}
    // Row indexes are among the shown rows (Record), so a filtered table copies only what it
    // shows; 28 columns leave out RECORDTYPE.
    size_t RowCount() const override { return table_.RecordCount(); }
    int ColumnCount() const override { return MeasurementTable::RecordTypeField; }
    void AppendTitle(std::string& out, int column) const override {
        out += MeasurementTable::FieldDefs[size_t(column)].name;
    }
    void SeekRow(size_t row) override {
        const RowView view = table_.Record(row);
        // Texts fills fields 1..27 in one pass; ROWNO is then written as digits into rowNo_, which
        // fits any int32, and field 0 views it.
        view.Texts(texts_);
        const auto end = std::to_chars(rowNo_, rowNo_ + sizeof rowNo_, view.RowNo()).ptr;
        texts_[MeasurementTable::RowNoField] = {rowNo_, size_t(end - rowNo_)};
    }
    void AppendValue(std::string& out, int column) const override {
        // Values are stored in Windows-1252 and are converted to UTF-8 while they are appended.
        AppendWindows1252AsUtf8(out, texts_[size_t(column)]);
    }

  private:
    const MeasurementTable& table_;
    std::array<std::string_view, MeasurementTable::LastTextField + 1> texts_{};
    char rowNo_[16]{};
};

} // namespace

std::string SelectionText(const MeasurementTable& table, std::span<const CellBlock> blocks, bool withTitles) {
    TableTexts texts(table);
    return SelectionText(texts, blocks, withTitles);
}

std::vector<std::string> SelectionTextPieces(const MeasurementTable& table, std::span<const CellBlock> blocks,
                                             bool withTitles, TextProgress* progress) {
    TableTexts texts(table);
    return SelectionTextPieces(texts, blocks, withTitles, progress);
}

uint64_t SelectionTextEstimate(const MeasurementTable& table, std::span<const CellBlock> blocks) {
    const SelectedLayout layout = LayoutOf(table.RecordCount(), MeasurementTable::RecordTypeField, blocks);
    uint64_t bytes = 0;
    for (const RowRun& run : layout.runs) {
        const auto cells = uint64_t(std::popcount(run.columns));
        // For each row: cells/20 of the line's bytes plus one, at most the whole line, plus 11 and
        // one byte per layout column; a 200-byte line with 5 cells gives 51 + 11 + columns.
        for (size_t row = run.first; row <= run.last; ++row) {
            const std::string_view span = table.Record(row).Span();
            // Every selected column of 27 text fields, at most all of the line; letters beyond
            // ASCII take two or three bytes in UTF-8, which the share of the line leaves room for.
            bytes +=
                std::min<uint64_t>(span.size(), span.size() * cells / 20 + 1) + 11 + layout.columns.size();
        }
    }
    return bytes;
}

} // namespace kiv
