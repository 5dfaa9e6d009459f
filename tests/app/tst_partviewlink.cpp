// The part view in the window: opened by its toggle, fed by the report session, and passing picks
// and rectangles back to it, so the grid follows.
#include "KivMain.h"
#include "PartPane.h"
#include "SidePanes.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

const QString Fixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");

} // namespace

class TestPartViewLink : public QObject {
    Q_OBJECT

  private slots:
    void opensBesideTheGridAndLinksBothWays() {
        TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(Fixture);
        kiv::PartPane& pane = form.Panes->PartView();
        QVERIFY(!pane.isVisible());
        QVERIFY(form.DBGrid->ContextMenu()->actions().contains(&form.Panes->Toggle(SidePanes::Part)));
        auto* toggle = form.findChild<QToolButton*>(QStringLiteral("PartViewToggle"));
        QVERIFY(toggle);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(pane.isVisible());
        QCOMPARE(pane.parentWidget(), &form.Panes->Dock(SidePanes::Part));
        QCOMPARE(form.Panes->Docks().centralWidget(), form.DBGrid);
        QTRY_VERIFY(pane.Settled());
        QVERIFY(pane.ShownFrame()->Count() > 0);

        // A pick moves the grid's cursor, a rectangle selects: both through the session.
        emit pane.rowPicked(9);
        QCOMPARE(form.Session().CurrentRow(), size_t(9));
        QCOMPARE(form.DBGrid->currentIndex().row(), 9);
        QTRY_VERIFY(pane.Settled());
        emit pane.rowsSelected(kiv::RowSelection::FromSortedRows({9, 10}));
        QCOMPARE(form.Session().Selection(), kiv::RowSelection::FromSortedRows({9, 10}));

        // A filter reaches the view.
        const size_t all = pane.ShownFrame()->Count();
        form.Session().SetFilter("CIR");
        QTRY_VERIFY(pane.Settled());
        QVERIFY(pane.ShownFrame()->Count() < all);

        form.Panes->Toggle(SidePanes::Part).trigger();
        QVERIFY(!pane.isVisible());
    }
};

QTEST_MAIN(TestPartViewLink)
#include "tst_partviewlink.moc"
