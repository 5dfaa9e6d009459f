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
        const auto showSelection = [&pane, &session](auto&&...) {
            pane.ShowSelection(session.Selection(), session.CurrentRow());
        };
        connect(&session, &ReportSession::rowsReset, &pane, Guard([&pane](auto&&...) { pane.ReloadRows(); }));
        connect(&session, &ReportSession::rowsAppended, &pane,
                Guard([&pane](size_t first, size_t count) { pane.AppendRows(first, count); }));
        connect(&session, &ReportSession::selectionChanged, &pane, Guard(showSelection));
        connect(&session, &ReportSession::currentRowChanged, &pane, Guard(showSelection));
        connect(&pane, &kiv::PlotPane::rowPicked, &session, Guard([&session](size_t row) { session.SetCurrentRow(row); }));
        connect(&pane, &kiv::PlotPane::rowsSelected, &session,
                Guard([&session](const kiv::RowSelection& rows) { session.SetSelection(rows); }));
        showSelection();
    });
}
