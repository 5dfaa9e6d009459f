#include "DataSet.h"

std::string DataSet::SelectionText(std::span<const kiv::CellBlock> blocks, bool withTitles) const {
    class ModelTexts final : public kiv::CellTexts {
      public:
        explicit ModelTexts(const DataSet& dataSet) : dataSet_(dataSet) {}
        size_t RowCount() const override { return size_t(dataSet_.rowCount()); }
        int ColumnCount() const override { return dataSet_.columnCount(); }
        void AppendTitle(std::string& out, int column) const override {
            out += dataSet_.FieldName(column).toStdString();
        }
        void SeekRow(size_t row) override { row_ = int(row); }
        void AppendValue(std::string& out, int column) const override {
            out += dataSet_.index(row_, column).data().toString().toStdString();
        }

      private:
        const DataSet& dataSet_;
        int row_ = 0;
    };
    ModelTexts texts(*this);
    return kiv::SelectionText(texts, blocks, withTitles);
}
