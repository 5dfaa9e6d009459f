// The panes beside the grid (the plot, the part view) in the window: whatever is open, and wherever
// it sits, the grid keeps its frozen columns and three more (or a third of the width) and ten rows;
// closing a pane gives its room back; opening one never widens the window; the layout, the open
// panes and the plot's columns are kept; a new report starts the panes afresh.
#include "KivApplication.h"
#include "KivMain.h"
#include "PartPane.h"
#include "PlotPane.h"
#include "SettingsReader.h"
#include "SettingsStore.h"
#include "SidePanes.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Fixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");

class TestForm : public TKivMainForm {
  public:
    TestForm() : TKivMainForm(Options{.useSettings = false, .onStep = {}, .backgroundLoad = false}) {}
};

// Rows the grid shows whole.
int WholeRows(const TyornDBGrid& grid) {
    return grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
}

// The viewport's width the first `count` scrolled columns need, beside the frozen ones.
int ColumnsWidth(const TyornDBGrid& grid, int count) {
    const QHeaderView* titles = grid.horizontalHeader();
    int width = grid.FrozenWidth();
    for (int visual = grid.FrozenColumns(); visual < titles->count() && count > 0; ++visual) {
        if (titles->isSectionHidden(titles->logicalIndex(visual))) continue;
        width += titles->sectionSize(titles->logicalIndex(visual));
        --count;
    }
    return width;
}

// How the panes sit: "-" closed, "R" beside the grid, "L" on its left, "B" below it.
void Arrange(SidePanes& panes, SidePanes::Pane pane, QChar where) {
    if (where == QLatin1Char('-')) {
        panes.SetOpen(pane, false);
        return;
    }
    panes.SetBelow(pane, where == QLatin1Char('B'));
    if (where == QLatin1Char('L')) panes.Docks().addDockWidget(Qt::LeftDockWidgetArea, &panes.Dock(pane));
    panes.SetOpen(pane, true);
}

// The user drags every open pane's edge as far into the grid as it goes.
void DragPanesWide(SidePanes& panes) {
    for (SidePanes::Pane pane : {SidePanes::Plot, SidePanes::Part}) {
        if (!panes.IsOpen(pane)) continue;
        QDockWidget& dock = panes.Dock(pane);
        const bool below = panes.Docks().dockWidgetArea(&dock) == Qt::BottomDockWidgetArea;
        panes.Docks().resizeDocks({&dock}, {below ? panes.Docks().height() : panes.Docks().width()},
                                  below ? Qt::Vertical : Qt::Horizontal);
    }
}

} // namespace

class TestSidePanes : public QObject {
    Q_OBJECT
    QStringList messages_;

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        KivApplication::SetErrorBox([this](const QString& message, bool) { messages_ << message; });
    }
    void cleanup() { QCOMPARE(messages_, QStringList()); }

    void gridKeepsItsRoom_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("plot"); // "-", "R" or "B"
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("frozen");
        QTest::addColumn<bool>("dragged"); // the panes' edges dragged as far into the grid as they go
        const auto place = [](char where) {
            return where == '-' ? "closed" : where == 'R' ? "beside" : where == 'L' ? "left" : "below";
        };
        for (const QSize size : {QSize(874, 546), QSize(1280, 720), QSize(1600, 1000)}) {
            for (const char* arrangement : {"--", "R-", "-R", "RR", "B-", "-B", "BB", "RB", "BR", "LR"}) {
                const QString plot = QString(QLatin1Char(arrangement[0])),
                              part = QString(QLatin1Char(arrangement[1]));
                for (bool dragged : {false, true})
                    QTest::addRow("%dx%d plot %s, part %s%s", size.width(), size.height(),
                                  place(arrangement[0]), place(arrangement[1]),
                                  dragged ? ", dragged wide" : "")
                        << size << plot << part << 0 << dragged;
            }
            QTest::addRow("%dx%d both beside, 3 frozen", size.width(), size.height()) << size << "R"
                                                                                      << "R" << 3 << false;
        }
    }
    void gridKeepsItsRoom() {
        QFETCH(QSize, size);
        QFETCH(QString, plot);
        QFETCH(QString, part);
        QFETCH(int, frozen);
        QFETCH(bool, dragged);
        TestForm form;
        form.resize(size);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(Fixture);
        form.DBGrid->SetFrozenColumns(frozen);
        const QSize before = form.size();
        Arrange(*form.Panes, SidePanes::Plot, plot.front());
        Arrange(*form.Panes, SidePanes::Part, part.front());
        QCoreApplication::processEvents();
        if (dragged) DragPanesWide(*form.Panes);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(form.size(), before); // opening never widens (or heightens) the window
        const TyornDBGrid& grid = *form.DBGrid;
        const int area = form.Panes->Docks().width();
        QTRY_VERIFY2(WholeRows(grid) >= SidePanes::GridRows, qPrintable(QString::number(WholeRows(grid))));
        QTRY_VERIFY2(
            grid.viewport()->width() >= ColumnsWidth(grid, SidePanes::GridColumns),
            qPrintable(QStringLiteral("%1 < %2").arg(grid.viewport()->width()).arg(ColumnsWidth(grid, 3))));
        QVERIFY2(grid.width() >= area / 3,
                 qPrintable(QStringLiteral("%1 < %2 / 3").arg(grid.width()).arg(area)));
        // Every open pane has room to show something.
        for (SidePanes::Pane pane : {SidePanes::Plot, SidePanes::Part}) {
            if (!form.Panes->IsOpen(pane)) continue;
            const QDockWidget& dock = form.Panes->Dock(pane);
            QVERIFY(dock.isVisible());
            QVERIFY(dock.widget()->width() >= SidePanes::SmallestPane &&
                    dock.widget()->height() >= SidePanes::SmallestPane);
        }
    }

    // A pane closed gives its room back to the grid, the last one all of it.
    void closingGivesSpaceBack() {
        TestForm form;
        form.resize(1280, 720);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(Fixture);
        const int whole = form.DBGrid->width();
        QCOMPARE(whole, form.Panes->Docks().width());
        form.Panes->SetBelow(SidePanes::Part, true);
        form.Panes->SetOpen(SidePanes::Plot, true);
        form.Panes->SetOpen(SidePanes::Part, true);
        QTRY_VERIFY(form.DBGrid->width() < whole);
        const int height = form.DBGrid->height();
        form.Panes->SetOpen(SidePanes::Part, false);
        QTRY_VERIFY(form.DBGrid->height() > height);
        QCOMPARE(form.DBGrid->height(), form.Panes->Docks().height());
        form.Panes->SetOpen(SidePanes::Plot, false);
        QTRY_COMPARE(form.DBGrid->width(), whole);
        QCOMPARE(form.size(), QSize(1280, 720));
    }

    // Both panes draw for their new size when their dock is resized; the part view, not moved by
    // the user, fits the part again.
    void panesRefitWhenResized() {
        TestForm form;
        form.resize(1280, 720);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(Fixture);
        SidePanes& panes = *form.Panes;
        panes.SetOpen(SidePanes::Plot, true);
        panes.SetOpen(SidePanes::Part, true);
        kiv::PartPane& part = panes.PartView();
        kiv::PlotPane& plot = panes.PlotView();
        QTRY_VERIFY(part.Settled() && plot.Settled() && part.ShownFrame());
        QTRY_COMPARE(part.ShownFrame()->PictureWidth(), part.Canvas()->width());
        const int before = part.Canvas()->width();
        const double scale = part.Camera().Scale();
        panes.Docks().resizeDocks({&panes.Dock(SidePanes::Part), &panes.Dock(SidePanes::Plot)},
                                  {before / 2, before / 2}, Qt::Horizontal);
        QTRY_VERIFY(part.Canvas()->width() < before);
        QTRY_COMPARE(part.ShownFrame()->PictureWidth(), part.Canvas()->width());
        QTRY_COMPARE(plot.CurrentPlot().PictureWidth(), plot.Canvas()->width());
        QVERIFY(part.Camera().Scale() != scale);
    }

    // The toggles reach the one owner: the action (F9, Ctrl+Shift+V), the pane's own "Close", and
    // the dock's close button all keep the action's check in step.
    void togglesStayInStep() {
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QAction& toggle = form.Panes->Toggle(SidePanes::Part);
        QTest::keyClick(form.DBGrid, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(form.Panes->IsOpen(SidePanes::Part));
        QVERIFY(toggle.isChecked());
        form.Panes->Dock(SidePanes::Part).close();
        QVERIFY(!form.Panes->IsOpen(SidePanes::Part));
        QVERIFY(!toggle.isChecked());
        QTest::keyClick(form.DBGrid, Qt::Key_F9);
        QVERIFY(form.Panes->IsOpen(SidePanes::Plot));
        QVERIFY(form.Panes->Toggle(SidePanes::Plot).isChecked());
    }

    // What the settings store keeps: the layout, the open panes, the plot's columns and lines.
    void layoutAndColumnsKept() {
        {
            TestForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.Panes->SetBelow(SidePanes::Part, true);
            form.Panes->SetOpen(SidePanes::Part, true);
            form.Panes->PlotView().SetColumns(3, {4, 5});
            form.Panes->PlotView().SetLines(true);
            SettingsStore store;
            form.Panes->Save(store);
            store.Close();
        }
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const SettingsStore store;
        SettingsReader reader(store);
        QStringList ignored;
        form.Panes->Load(reader, ignored);
        QCOMPARE(ignored, QStringList());
        QCOMPARE(reader.Ignored(), QStringList());
        QVERIFY(form.Panes->IsOpen(SidePanes::Part));
        QVERIFY(!form.Panes->IsOpen(SidePanes::Plot));
        QCOMPARE(form.Panes->Docks().dockWidgetArea(&form.Panes->Dock(SidePanes::Part)),
                 Qt::BottomDockWidgetArea);
        QCOMPARE(form.Panes->PlotView().XField(), 3);
        QCOMPARE(form.Panes->PlotView().YFields(), (std::vector<int>{4, 5}));
        QVERIFY(form.Panes->PlotView().Lines());
    }

    // A new report starts the part view at its iso view, fitted; a reload keeps the user's view.
    void newReportStartsAfresh() {
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(Fixture);
        form.Panes->SetOpen(SidePanes::Part, true);
        kiv::PartPane& pane = form.Panes->PartView();
        QTRY_VERIFY(pane.Settled());
        const kiv::PartCamera iso = pane.Camera();
        pane.Orbit(40, 25);
        QTRY_VERIFY(pane.Settled());
        const double turned = pane.Camera().Azimuth();
        QVERIFY(turned != iso.Azimuth());
        form.Reload();
        QTRY_VERIFY(pane.Settled());
        QCOMPARE(pane.Camera().Azimuth(), turned);
        form.OpenFile(QStringLiteral(KIV_FIXTURES "/app/selection.csv"));
        QTRY_VERIFY(pane.Settled());
        QCOMPARE(pane.Camera().Azimuth(), iso.Azimuth());
        QCOMPARE(pane.Camera().Elevation(), iso.Elevation());
    }
};

QTEST_MAIN(TestSidePanes)
#include "tst_sidepanes.moc"
