/*
 * Presents a kiv::MeasurementTable as a DataSet. Rows are the table's records, and the columns run
 * up to RecordTypeField. Cell text is the row's stored Windows-1252 text, except for the row
 * number column. The selection-text calls go straight to the table's own kiv functions rather than
 * the base class's path through data(). DisableControls and EnableControls nest: the first opens a
 * model reset and the last closes it, and while disabled, Reset and RowsAppended do nothing
 * because that closing reset covers them.
 */
#include "MeasurementTableModel.h"

#include "AnsiText.h"

using kiv::MeasurementTable;

MeasurementTableModel::MeasurementTableModel(const MeasurementTable& table, QObject* parent)
    : DataSet(parent), table_(table) {}

QString MeasurementTableModel::FieldName(int column) const {
    // FieldDefs is indexed only for a column that IsFieldVisible accepts; any other column gets an
    // empty name.
    if (!MeasurementTable::IsFieldVisible(column)) return {};
    const std::string_view name = MeasurementTable::FieldDefs[static_cast<size_t>(column)].name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<kiv::RowView> MeasurementTableModel::CurrentRow() const {
    // With no current record there is no row.
    if (CurrentRecord() < 0) return std::nullopt;
    return table_.Record(static_cast<size_t>(CurrentRecord()));
}

std::string MeasurementTableModel::SelectionText(std::span<const kiv::CellBlock> blocks,
                                                 bool withTitles) const {
    return kiv::SelectionText(table_, blocks, withTitles);
}

std::vector<std::string> MeasurementTableModel::SelectionTextPieces(std::span<const kiv::CellBlock> blocks,
                                                                    bool withTitles,
                                                                    kiv::TextProgress* progress) const {
    return kiv::SelectionTextPieces(table_, blocks, withTitles, progress);
}

uint64_t MeasurementTableModel::SelectionTextEstimate(std::span<const kiv::CellBlock> blocks) const {
    return kiv::SelectionTextEstimate(table_, blocks);
}

void MeasurementTableModel::DisableControls() {
    // Only the first of nested calls begins the reset.
    if (disableCount_++ == 0) beginResetModel();
}

void MeasurementTableModel::EnableControls() {
    // An unmatched EnableControls is ignored, so the count never drops below zero.
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0) {
        // The current record is cleared before the views reload the rows.
        SetCurrentRecord(-1);
        endResetModel();
    }
}

void MeasurementTableModel::Reset() {
    if (ControlsDisabled()) return; // the last EnableControls resets
    beginResetModel();
    SetCurrentRecord(-1);
    endResetModel();
}

void MeasurementTableModel::RowsAppended(size_t first, size_t count) {
    if (ControlsDisabled() || count == 0) return; // the last EnableControls resets
    // The table has the rows already: the views learn of them only between these two calls.
    beginInsertRows({}, int(first), int(first + count - 1));
    endInsertRows();
}

int MeasurementTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.RecordCount());
}

int MeasurementTableModel::columnCount(const QModelIndex& parent) const {
    // The column count equals RecordTypeField's index, so that field is not one of the columns.
    return parent.isValid() ? 0 : MeasurementTable::RecordTypeField;
}

QVariant MeasurementTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !checkIndex(index) || role != Qt::DisplayRole) return {};
    const kiv::RowView row = table_.Record(static_cast<size_t>(index.row()));
    // The row number column gives RowNo's value as it is; every other column is converted with
    // AnsiToQString.
    if (index.column() == MeasurementTable::RowNoField) return row.RowNo();
    return AnsiToQString(row.Text(index.column()));
}

QVariant MeasurementTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Visible fields are titled with their names; any other section falls back to the base class's
    // header data.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && MeasurementTable::IsFieldVisible(section))
        return FieldName(section);
    return DataSet::headerData(section, orientation, role);
}
