#pragma once

#include "DataSet.h"
#include "MeasurementTable.h"

#include <optional>

// The measurement table as the grid sees it: one column per visible field (ROWNO .. k2), titled
// with the field name, one row per shown record. The table stays owned by the caller; after it
// changes (a load, a filter), bracket the change with DisableControls/EnableControls or call Reset.
class MeasurementTableModel : public DataSet {
    Q_OBJECT
  public:
    explicit MeasurementTableModel(const kiv::MeasurementTable& table, QObject* parent = nullptr);

    const kiv::MeasurementTable& Table() const { return table_; }
    bool Active() const override { return true; }
    QString FieldName(int column) const override;
    // The record the grid is painting, or none (an empty table's blank row).
    std::optional<kiv::RowView> CurrentRow() const;
    // Read straight from the table, not cell by cell through data(): a whole report copies fast.
    std::string SelectionText(std::span<const kiv::CellBlock> blocks, bool withTitles) const override;
    std::vector<std::string> SelectionTextPieces(std::span<const kiv::CellBlock> blocks, bool withTitles,
                                                 kiv::TextProgress* progress) const override;
    uint64_t SelectionTextEstimate(std::span<const kiv::CellBlock> blocks) const override;
    bool BuildsTextAside() const override { return true; }

    // Suspends the grid's view of the table; calls nest, and the last EnableControls shows the
    // table anew, once.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    // Shows the table anew after a change made without DisableControls.
    void Reset();
    // Shows `count` rows the table gained at shown positions from `first` on (a followed report
    // grew), without a reset: the views keep their place and selection.
    void RowsAppended(size_t first, size_t count);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    const kiv::MeasurementTable& table_;
    int disableCount_ = 0;
};

// Keeps a model's controls disabled for one scope, whatever way it is left.
class ControlsDisabler {
  public:
    explicit ControlsDisabler(MeasurementTableModel& model) : model_(model) { model_.DisableControls(); }
    ~ControlsDisabler() { model_.EnableControls(); }
    ControlsDisabler(const ControlsDisabler&) = delete;
    ControlsDisabler& operator=(const ControlsDisabler&) = delete;

  private:
    MeasurementTableModel& model_;
};
