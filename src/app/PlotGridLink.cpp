/*
 * Keeps the plot pane and the grid in step both ways over one measurement table model. Model
 * resets reload the pane's rows and resend the grid's selection, and inserted rows are appended as
 * a count from the first new row. The grid's selection and current cell are turned from shown rows
 * into table rows for the pane. The pane's picked row and rectangle go the other way through
 * ShownRow, and rows the filter hides are dropped.
 */
#include "PlotGridLink.h"

#include "HandlerEdge.h"
#include "PlotPane.h"
#include "YornDBControls.h"

#include <QItemSelectionModel>

#include <algorithm>

PlotGridLink::PlotGridLink(kiv::PlotPane& pane, TyornDBGrid& grid, MeasurementTableModel& model)
    : QObject(&pane), pane_(pane), grid_(grid), model_(model) {
    using HandlerEdge::Guard;
    connect(&model, &QAbstractItemModel::modelReset, this, Guard([this](auto&&...) {
                pane_.ReloadRows();
                ShowGridSelection();
            }));
    connect(&model, &QAbstractItemModel::rowsInserted, this, Guard([this](const QModelIndex&, int first, int last, auto&&...) {
                // Qt reports inserted rows inclusively, so rows 10 to 14 arrive as first 10, last
                // 14 and become AppendRows(10, 5).
                pane_.AppendRows(size_t(first), size_t(last - first + 1));
            }));
    const auto follow = [this] {
        connect(grid_.selectionModel(), &QItemSelectionModel::selectionChanged, this,
                Guard([this](auto&&...) { ShowGridSelection(); }));
        connect(grid_.selectionModel(), &QItemSelectionModel::currentChanged, this,
                Guard([this](auto&&...) { ShowGridSelection(); }));
    };
    follow();
    // The pane shows the grid's selection at once, without waiting for the grid's next change.
    ShowGridSelection();

    connect(&pane, &kiv::PlotPane::rowPicked, this, Guard([this](size_t tableRow) {
                const int row = ShownRow(tableRow);
                // A point whose row the filter hides has no grid row to move to.
                if (row < 0) return;
                const QModelIndex current = grid_.currentIndex();
                // The cursor keeps its column and changes only its row; with no current cell it
                // lands in column 0.
                const QModelIndex to = model_.index(row, current.isValid() ? current.column() : 0);
                grid_.selectionModel()->setCurrentIndex(to, QItemSelectionModel::ClearAndSelect);
                grid_.scrollTo(to);
            }));
    connect(&pane, &kiv::PlotPane::rowsSelected, this, Guard([this](const kiv::RowSelection& rows) {
                QItemSelection selection;
                const int lastColumn = model_.columnCount() - 1;
                int first = -1, last = -1;
                // Adds the pending run of shown rows, first to last, across every column.
                const auto flush = [&] {
                    if (first >= 0) selection.select(model_.index(first, 0), model_.index(last, lastColumn));
                };
                for (const kiv::RowSelection::Range& range : rows.Ranges())
                    for (size_t tableRow = range.first; tableRow < range.end; ++tableRow) {
                        const int row = ShownRow(tableRow);
                        if (row < 0) continue;
                        // Consecutive shown rows grow one run. For shown rows 4, 5, 7: row 4
                        // starts a run, 5 extends it, and 7 flushes rows 4 to 5 and starts a new
                        // run that the final flush adds.
                        if (row != last + 1) {
                            flush();
                            first = row;
                        }
                        last = row;
                    }
                flush();
                grid_.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
                // NoUpdate moves the cursor to the first selected cell without changing the
                // selection just made.
                if (!selection.isEmpty())
                    grid_.selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
            }));
}

int PlotGridLink::ShownRow(size_t tableRow) const {
    const kiv::MeasurementTable& table = model_.Table();
    // Unfiltered, shown rows and table rows are the same numbers, so only the bounds are checked.
    if (!table.Filtered()) return tableRow < table.TotalRowCount() ? int(tableRow) : -1;
    // Shown rows are in table-row order.
    size_t low = 0, high = table.RecordCount();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        // RowNo is one more than the table row. Binary search finds the first shown record whose
        // table row is not below the one asked for.
        if (size_t(table.Record(mid).RowNo() - 1) < tableRow)
            low = mid + 1;
        else
            high = mid;
    }
    // For shown records of table rows 2, 4 and 8, table row 4 gives 1, while table row 5 stops at
    // table row 8 and gives -1.
    return low < table.RecordCount() && size_t(table.Record(low).RowNo() - 1) == tableRow ? int(low) : -1;
}

void PlotGridLink::ShowGridSelection() {
    const kiv::MeasurementTable& table = model_.Table();
    const auto tableRow = [&](int shown) { return size_t(table.Record(size_t(shown)).RowNo() - 1); };
    kiv::RowSelection rows;
    if (grid_.selectionModel())
        for (const QItemSelectionRange& range : grid_.selectionModel()->selection()) {
            // Ranges reaching past the shown records are skipped.
            if (!range.isValid() || range.bottom() >= int(table.RecordCount())) continue;
            // Unfiltered, a grid range is already a table-row range, with an exclusive end, so it
            // is added whole.
            if (!table.Filtered())
                rows.AddRange(size_t(range.top()), size_t(range.bottom()) + 1);
            else
                for (int shown = range.top(); shown <= range.bottom(); ++shown)
                    rows.Add(tableRow(shown));
        }
    const QModelIndex current = grid_.currentIndex();
    const bool valid = current.isValid() && current.row() < int(table.RecordCount());
    // npos tells the pane there is no current row.
    pane_.ShowSelection(rows, valid ? tableRow(current.row()) : kiv::MeasurementTable::npos);
}
