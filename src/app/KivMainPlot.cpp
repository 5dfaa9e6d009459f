// The plot pane's place in the window: made on first opening, linked to the rows and the selection.
#include "KivMain.h"
#include "PlotGridLink.h"
#include "PlotPaneSwitch.h"

void TKivMainForm::CreatePlotPane() {
    PlotSwitch = new PlotPaneSwitch(*DBGrid, *StatusBar, Cds,
                                    [this](kiv::PlotPane& pane) { new PlotGridLink(pane, *DBGrid, *CdsModel); });
}
