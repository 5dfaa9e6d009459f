// The plot pane's place in the window: made on first opening, and linked to the session's rows,
// selection and cursor, which the grid shares through GridSessionLink.
#include "HandlerEdge.h"
#include "KivMain.h"
#include "PlotPane.h"
#include "PlotPaneSwitch.h"

void TKivMainForm::CreatePlotPane() {
    PlotSwitch = new PlotPaneSwitch(*DBGrid, *StatusBar, Cds, [this](kiv::PlotPane& pane) {
        using HandlerEdge::Guard;
        ReportSession& session = Session();
        // A cursor move changes the current row's frames alone, never the selection's points.
        const auto showSelection = [&pane, &session](auto&&...) { pane.ShowSelection(session.Selection()); };
        const auto showCurrentRow = [&pane, &session](auto&&...) { pane.ShowCurrentRow(session.CurrentRow()); };
        HandlerEdge::Connect(&session, &ReportSession::rowsReset, &pane,
                             [&pane](auto&&...) { pane.ReloadRows(); });
        HandlerEdge::Connect(&session, &ReportSession::rowsAppended, &pane,
                             [&pane](size_t first, size_t count) { pane.AppendRows(first, count); });
        HandlerEdge::Connect(&session, &ReportSession::selectionChanged, &pane, showSelection);
        HandlerEdge::Connect(&session, &ReportSession::currentRowChanged, &pane, showCurrentRow);
        HandlerEdge::Connect(&pane, &kiv::PlotPane::rowPicked, &session,
                             [&session](size_t row) { session.SetCurrentRow(row); });
        HandlerEdge::Connect(&pane, &kiv::PlotPane::rowsSelected, &session,
                             [&session](const kiv::RowSelection& rows) { session.SetSelection(rows); });
        showSelection();
        showCurrentRow();
    });
}
