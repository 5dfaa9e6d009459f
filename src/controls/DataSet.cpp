/*
 * Gives DataSet its default selection text by reading every selected cell through the model's
 * data(), wrapped as the cell-text source the kiv selection functions read. The size estimate is
 * made from the count of selected cells.
 */
#include "DataSet.h"

#include <bit>

namespace {

class ModelTexts final : public kiv::CellTexts {
  public:
    explicit ModelTexts(const DataSet& dataSet) : dataSet_(dataSet) {}
    size_t RowCount() const override { return size_t(dataSet_.rowCount()); }
    int ColumnCount() const override { return dataSet_.columnCount(); }
    void AppendTitle(std::string& out, int column) const override {
        out += dataSet_.FieldName(column).toStdString();
    }
    // SeekRow only records the row; AppendValue then reads that row through index() and data() and
    // appends it as UTF-8.
    void SeekRow(size_t row) override { row_ = int(row); }
    void AppendValue(std::string& out, int column) const override {
        out += dataSet_.index(row_, column).data().toString().toStdString();
    }

  private:
    const DataSet& dataSet_;
    int row_ = 0;
};

} // namespace

std::string DataSet::SelectionText(std::span<const kiv::CellBlock> blocks, bool withTitles) const {
    ModelTexts texts(*this);
    return kiv::SelectionText(texts, blocks, withTitles);
}

std::vector<std::string> DataSet::SelectionTextPieces(std::span<const kiv::CellBlock> blocks, bool withTitles,
                                                      kiv::TextProgress* progress) const {
    ModelTexts texts(*this);
    return kiv::SelectionTextPieces(texts, blocks, withTitles, progress);
}

uint64_t DataSet::SelectionTextEstimate(std::span<const kiv::CellBlock> blocks) const {
    uint64_t cells = 0;
    for (const kiv::RowRun& run : kiv::SelectedRowRuns(blocks))
        cells += uint64_t(run.last - run.first + 1) * uint64_t(std::popcount(run.columns));
    // Four bytes are counted per selected cell: a run of rows 10 to 19 with three column bits set
    // counts 30 cells, or 120 bytes.
    return cells * 4;
}
