// The plot in the window: F9's action opens it beside the grid, and it shares the session's rows,
// selection and cursor both ways.
#include "KivMain.h"
#include "PlotPane.h"
#include "SidePanes.h"

#include <QDockWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {
class TestForm : public TKivMainForm {
  public:
    TestForm() : TKivMainForm(Options{.useSettings = false, .onStep = {}, .backgroundLoad = false}) {}
    using TKivMainForm::Panes;
};
} // namespace

class TestPlotWindow : public QObject {
    Q_OBJECT
  private slots:
    void opensAndLinks() {
        QTemporaryDir dir;
        QFile file(dir.filePath("r.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("VER,3.0\na\nb\nc\nd\ne\nf\ng\nh\nPT,a,0,0,0\nPT,b,10,0,10\nCIR,c,5,0,5\n");
        file.close();
        TestForm form;
        form.resize(1000, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(file.fileName());
        QVERIFY(form.Panes->Dock(SidePanes::Plot).isHidden()); // never opened: the window as it was
        QAction& toggle = form.Panes->Toggle(SidePanes::Plot);
        QVERIFY(form.DBGrid->ContextMenu()->actions().contains(&toggle));
        toggle.trigger();
        kiv::PlotPane* pane = &form.Panes->PlotView();
        QVERIFY(pane->isVisible());
        QCOMPARE(pane->CurrentPlot().Points().Size(), size_t(3));

        kiv::RowSelection rows;
        rows.Add(10);
        form.Session().SetSelection(rows);
        size_t lit = 0;
        for (const kiv::PlotOp& op : pane->DrawnOps())
            if (op.kind == kiv::PlotOpKind::Markers && op.markerSize == 5) lit = op.markers.size();
        QCOMPARE(lit, size_t(1));

        // A pick is a move of the grid's cursor: the picked row's cell alone is selected.
        emit pane->rowPicked(11);
        QCOMPARE(form.Session().CurrentRow(), size_t(11));
        QCOMPARE(form.DBGrid->currentIndex().row(), 11);
        QCOMPARE(form.Session().Selection(), kiv::RowSelection::FromSortedRows({11}));

        form.Session().SetFilter("CIR");
        QCOMPARE(pane->CurrentPlot().Points().Size(), size_t(1));
        toggle.trigger();
        QVERIFY(!pane->isVisible());
    }
};

QTEST_MAIN(TestPlotWindow)
#include "tst_plotwindow.moc"
