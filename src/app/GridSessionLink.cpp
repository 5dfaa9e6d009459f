#include "GridSessionLink.h"

#include "HandlerEdge.h"
#include "MeasurementTableModel.h"
#include "ReportSession.h"
#include "TableSearch.h"
#include "YornDBControls.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

GridSessionLink::GridSessionLink(TyornDBGrid& grid, const MeasurementTableModel& model, ReportSession& session,
                                 QObject* parent)
    : QObject(parent), grid_(grid), model_(model), session_(session) {
    setObjectName(QStringLiteral("GridLink"));
    passLater_.setSingleShot(true);
    HandlerEdge::Connect(&passLater_, &QTimer::timeout, this, [this](auto&&...) { PassGridSelectionLater(); });
    // What is still to pass on names shown rows of the filter that is about to go.
    HandlerEdge::Connect(&session_, &ReportSession::rowsAboutToReset, this, [this] {
        if (passLater_.isActive()) PassGridSelection();
    });
    Rebind();
    // A reset empties the grid's selection; the session's outlives a filter and comes back. A reload
    // leaves the cursor where the user was and the selection that one cell, as a key press would:
    // a whole row kept from before would be copied instead of the cell the frame shows.
    HandlerEdge::Connect(&session_, &ReportSession::rowsReset, this, [this] {
        const auto kind = session_.LastResetKind();
        const QModelIndex current = grid_.currentIndex();
        if ((kind == ReportSession::LoadKind::Reload || kind == ReportSession::LoadKind::AutoReload) &&
            current.isValid())
            grid_.GoToCell(current, TyornDBGrid::Placement::Stay);
        else
            SessionSelectionChanged();
    });
    HandlerEdge::Connect(&session_, &ReportSession::selectionChanged, this,
                         [this] { SessionSelectionChanged(); });
    HandlerEdge::Connect(&session_, &ReportSession::currentRowChanged, this,
                         [this](size_t row) { SessionCurrentRowChanged(row); });
}

void GridSessionLink::Rebind() {
    disconnect(selectionLink_);
    disconnect(cursorLink_);
    QItemSelectionModel* selection = grid_.selectionModel();
    if (!selection) return;
    selectionLink_ = HandlerEdge::Connect(
        selection, &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection&, const QItemSelection&) { GridSelectionChanged(); });
    cursorLink_ =
        HandlerEdge::Connect(selection, &QItemSelectionModel::currentChanged, this,
                             [this](const QModelIndex&, const QModelIndex&) { GridCursorChanged(); });
}

size_t GridSessionLink::TableRowOf(size_t record) const {
    return size_t(model_.Table().Record(record).RowNo() - 1);
}

size_t GridSessionLink::RecordOf(size_t tableRow) const {
    const kiv::MeasurementTable& table = model_.Table();
    if (tableRow >= table.TotalRowCount() || table.RecordCount() == 0) return kiv::MeasurementTable::npos;
    if (!table.Filtered()) return tableRow;
    const size_t record = kiv::RecordForLine(table, int32_t(tableRow + 1));
    return TableRowOf(record) == tableRow ? record : kiv::MeasurementTable::npos;
}

void GridSessionLink::GridSelectionChanged() {
    if (updating_) return;
    grid_.SetRowsSelectedElsewhere({}); // the grid's own selection replaces another view's
    if (model_.Table().Filtered()) {
        passLater_.start(0);
        return;
    }
    PassGridSelection();
}

void GridSessionLink::PassGridSelectionLater() {
    constexpr int DragLookMilliseconds = 50;
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        passLater_.start(DragLookMilliseconds);
        return;
    }
    PassGridSelection();
}

void GridSessionLink::PassGridSelection() {
    passLater_.stop();
    if (!grid_.selectionModel()) return;
    const kiv::MeasurementTable& table = model_.Table();
    kiv::RowSelection rows;
    for (const QItemSelectionRange& range : grid_.selectionModel()->selection()) {
        if (!range.isValid()) continue;
        const size_t top = size_t(range.top()), bottom = size_t(range.bottom());
        if (bottom >= table.RecordCount()) continue;
        if (!table.Filtered()) {
            rows.AddRange(top, bottom + 1);
            continue;
        }
        for (size_t record = top; record <= bottom; ++record) rows.Add(TableRowOf(record));
    }
    const QScopedValueRollback passing(updating_, true);
    session_.SetSelection(std::move(rows));
}

void GridSessionLink::GridCursorChanged() {
    if (updating_) return;
    const QModelIndex current = grid_.currentIndex();
    const bool valid = current.isValid() && size_t(current.row()) < model_.Table().RecordCount();
    const QScopedValueRollback passing(updating_, true);
    session_.SetCurrentRow(valid ? TableRowOf(size_t(current.row())) : kiv::MeasurementTable::npos);
}

void GridSessionLink::SessionSelectionChanged() {
    if (updating_ || !grid_.selectionModel()) return;
    passLater_.stop(); // the session's newer selection replaces the grid's
    const kiv::MeasurementTable& table = model_.Table();
    const int lastColumn = model_.columnCount() - 1;
    // Qt's selection model looks at each of its ranges for every cell painted: many scattered
    // rows (a rectangle over a dense plot) go to the grid's own list of rows instead.
    constexpr size_t SelectionModelRangeLimit = 1000;
    const bool scattered = session_.Selection().Ranges().size() > SelectionModelRangeLimit;
    QItemSelection cells;
    kiv::RowSelection records;
    const auto addRecords = [&](size_t first, size_t last) {
        if (scattered)
            records.AddRange(first, last + 1);
        else
            cells.select(model_.index(int(first), 0), model_.index(int(last), lastColumn));
    };
    for (const kiv::RowSelection::Range& range : session_.Selection().Ranges()) {
        // A filter that shows no row leaves nothing to select (and nothing to look up).
        if (range.first >= table.TotalRowCount() || table.RecordCount() == 0) break;
        if (!table.Filtered()) {
            addRecords(range.first, std::min(range.end, table.TotalRowCount()) - 1);
            continue;
        }
        // The shown rows inside the range are neighbours among the shown ones: one block.
        const size_t first = kiv::RecordForLine(table, int32_t(range.first + 1));
        if (TableRowOf(first) < range.first || TableRowOf(first) >= range.end) continue;
        size_t last = kiv::RecordForLine(table, int32_t(range.end)); // the first at or after range.end - 1
        if (TableRowOf(last) >= range.end) --last;
        addRecords(first, last);
    }
    const QScopedValueRollback passing(updating_, true);
    grid_.SelectRowsFromElsewhere(cells, std::move(records));
}

void GridSessionLink::GoToTableRow(size_t tableRow) {
    const size_t record = RecordOf(tableRow);
    if (record == kiv::MeasurementTable::npos) {
        session_.SetCurrentRow(tableRow);
        return;
    }
    const QModelIndex current = grid_.currentIndex();
    grid_.GoToCell(model_.index(int(record), current.isValid() ? current.column() : 0),
                   TyornDBGrid::Placement::Middle);
}

void GridSessionLink::SessionCurrentRowChanged(size_t tableRow) {
    if (updating_) return;
    const size_t record = RecordOf(tableRow);
    if (record == kiv::MeasurementTable::npos) return;
    const QModelIndex current = grid_.currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    const QScopedValueRollback passing(updating_, true);
    grid_.MoveCursorTo(model_.index(int(record), column));
}
