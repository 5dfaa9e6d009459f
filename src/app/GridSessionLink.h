#pragma once

#include "RowSelection.h"

#include <QObject>
#include <QTimer>
#include <cstddef>

class MeasurementTableModel;
class ReportSession;
class TyornDBGrid;
class QItemSelection;

// Keeps the grid and the report session in step both ways: cells selected in the grid select the
// table rows they touch; rows selected by another view (a plot's rectangle) are selected whole in
// the grid; the grid's cursor is the session's current row and follows it. The session holds table
// rows, the grid shown positions: under a filter a selected row that is not shown has no cells.
// Under a filter the grid's own selection reaches the session a moment later (once a drag ends).
class GridSessionLink : public QObject {
    Q_OBJECT
  public:
    GridSessionLink(TyornDBGrid& grid, const MeasurementTableModel& model, ReportSession& session,
                    QObject* parent = nullptr);
    // Follows the grid's selection model anew; binding a model to the grid replaces it.
    void Rebind();
    // A pick in another view: the row's cell in the cursor's column becomes current and selected,
    // brought to the grid's middle third and marked (TyornDBGrid::GoToCell). A row the filter
    // hides still becomes the session's current row.
    void GoToTableRow(size_t tableRow);

  private:
    void GridSelectionChanged();
    // Passes the grid's cells on as the table rows they touch.
    void PassGridSelection();
    void PassGridSelectionLater();
    void GridCursorChanged();
    void SessionSelectionChanged();
    void SessionCurrentRowChanged(size_t tableRow);
    size_t TableRowOf(size_t record) const;
    // The shown position of a table row; npos when the filter hides it.
    size_t RecordOf(size_t tableRow) const;

    TyornDBGrid& grid_;
    const MeasurementTableModel& model_;
    ReportSession& session_;
    QMetaObject::Connection selectionLink_, cursorLink_;
    bool updating_ = false; // a change this link is passing on, not one to pass back
    // Under a filter the grid's selection is passed on when a drag ends or the next turn of the
    // event loop comes, not at every move: each of its shown rows is looked up one by one then.
    QTimer passLater_;
};
