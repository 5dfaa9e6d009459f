#include "SelectionText.h"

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
        if (block.bottom != SIZE_MAX) edges.push_back({block.bottom + 1, columns, -1});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.row < b.row; });

    std::vector<RowRun> runs;
    std::array<uint32_t, MaskColumns> open{};
    for (size_t i = 0; i < edges.size();) {
        const size_t row = edges[i].row;
        for (; i < edges.size() && edges[i].row == row; ++i)
            for (uint64_t bits = edges[i].columns; bits != 0; bits &= bits - 1)
                open[std::countr_zero(bits)] += edges[i].step;
        uint64_t columns = 0;
        for (int c = 0; c < MaskColumns; ++c)
            if (open[c] != 0) columns |= uint64_t(1) << c;
        if (columns == 0) continue;
        const size_t last = i < edges.size() ? edges[i].row - 1 : SIZE_MAX;
        if (!runs.empty() && runs.back().columns == columns && runs.back().last + 1 == row)
            runs.back().last = last;
        else
            runs.push_back({row, last, columns});
    }
    return runs;
}

std::string SelectionText(CellTexts& cells, std::span<const CellBlock> blocks, bool withTitles) {
    const size_t rowCount = cells.RowCount();
    const int lastColumn = std::min(cells.ColumnCount(), MaskColumns) - 1;
    std::vector<CellBlock> inTable;
    inTable.reserve(blocks.size());
    for (CellBlock block : blocks) {
        if (block.top >= rowCount) continue;
        block.bottom = std::min(block.bottom, rowCount - 1);
        block.right = std::min(block.right, lastColumn);
        inTable.push_back(block);
    }
    const std::vector<RowRun> runs = SelectedRowRuns(inTable);

    uint64_t anyColumns = 0;
    size_t cellCount = 0;
    for (const RowRun& run : runs) {
        anyColumns |= run.columns;
        cellCount += (run.last - run.first + 1) * size_t(std::popcount(run.columns));
    }
    std::vector<int> columns;
    for (uint64_t bits = anyColumns; bits != 0; bits &= bits - 1)
        columns.push_back(std::countr_zero(bits));

    std::string out;
    out.reserve(cellCount * 4); // a value and its tab average about three bytes in a report: one allocation
    if (withTitles && !columns.empty()) {
        for (const int c : columns) {
            if (c != columns.front()) out += '\t';
            cells.AppendTitle(out, c);
        }
        out += '\n';
    }
    for (const RowRun& run : runs) {
        for (size_t row = run.first; row <= run.last; ++row) {
            cells.SeekRow(row);
            for (const int c : columns) {
                if (c != columns.front()) out += '\t';
                if ((run.columns >> c & 1) != 0) cells.AppendValue(out, c);
            }
            out += '\n';
        }
    }
    return out;
}

std::string SelectionText(const MeasurementTable& table, std::span<const CellBlock> blocks, bool withTitles) {
    class TableTexts final : public CellTexts {
      public:
        explicit TableTexts(const MeasurementTable& table) : table_(table) {}
        size_t RowCount() const override { return table_.RecordCount(); }
        int ColumnCount() const override { return MeasurementTable::RecordTypeField; }
        void AppendTitle(std::string& out, int column) const override {
            out += MeasurementTable::FieldDefs[size_t(column)].name;
        }
        void SeekRow(size_t row) override {
            const RowView view = table_.Record(row);
            view.Texts(texts_);
            const auto end = std::to_chars(rowNo_, rowNo_ + sizeof rowNo_, view.RowNo()).ptr;
            texts_[MeasurementTable::RowNoField] = {rowNo_, size_t(end - rowNo_)};
        }
        void AppendValue(std::string& out, int column) const override {
            AppendWindows1252AsUtf8(out, texts_[size_t(column)]);
        }

      private:
        const MeasurementTable& table_;
        std::array<std::string_view, MeasurementTable::LastTextField + 1> texts_{};
        char rowNo_[16]{};
    };
    TableTexts texts(table);
    return SelectionText(texts, blocks, withTitles);
}

} // namespace kiv
