// Moves the program makes for the user (go to, a find hit, a pick in a pane, a reload, a followed
// end) leave the selection the current cell alone, as a key press would, so that Ctrl+C copies what
// the frame shows, and bring the row into view. A selection made by another view survives a
// right-click, is counted in the status bar and is what Export starts with.
#include "ExportCommands.h"
#include "FindBar.h"
#include "GoToLine.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "PartPane.h"
#include "PlotPane.h"
#include "SidePanes.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

constexpr int Lines = 2000;

// ROWNO n is line n; FEATNAME "En" names it.
QByteArray MakeReport(int lines) {
    QByteArray text;
    for (int n = 1; n <= lines; ++n)
        text += QByteArray(n % 7 == 0 ? "CIR" : "PT") + ",E" + QByteArray::number(n) + "," +
                QByteArray::number(n) + ",2,3,4,5,6,7,8,9,10,11,12\n";
    return text;
}

class TestForm : public TKivMainForm {
  public:
    TestForm() : TKivMainForm(Options{.useSettings = false, .onStep = {}, .backgroundLoad = false}) {}
};

QString CellText(const TKivMainForm& form, const QModelIndex& index) {
    const std::string_view text = form.Cds.Record(size_t(index.row())).Text(index.column());
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

class TestProgramMoves : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QStringList messages_;

    QString Report() const { return dir_.filePath(QStringLiteral("moves.csv")); }
    bool WriteReport(int lines) const {
        QFile file(Report());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(MakeReport(lines)) > 0;
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        KivApplication::SetErrorBox([this](const QString& message, bool) { messages_ << message; });
    }
    void init() {
        messages_.clear();
        QVERIFY(WriteReport(Lines));
    }
    void cleanup() { QCOMPARE(messages_, QStringList()); }

    void selectionIsTheCurrentCellAfterTheMove_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("expectedLine");  // the line the cursor lands on
        QTest::addColumn<QString>("placement"); // "middle", "bottom" or "kept" (where it was)
        QTest::newRow("go to") << "go to" << 1500 << "middle";
        QTest::newRow("find hit") << "find" << 1500 << "middle";
        QTest::newRow("pick in the plot") << "plot pick" << 1500 << "middle";
        QTest::newRow("pick in the part view") << "part pick" << 1500 << "middle";
        QTest::newRow("go to near the top") << "go to" << 12 << "middle";
        QTest::newRow("reload") << "reload" << 40 << "kept";
        QTest::newRow("followed end") << "follow" << Lines + 2 << "bottom";
    }
    void selectionIsTheCurrentCellAfterTheMove() {
        QFETCH(QString, move);
        QFETCH(int, expectedLine);
        QFETCH(QString, placement);
        TestForm form;
        form.resize(1000, 640);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.OpenFile(Report());
        TyornDBGrid& grid = *form.DBGrid;
        grid.setFocus();
        // The user was on a cell; another view then selected rows elsewhere.
        const int startRow = move == QLatin1String("follow")   ? int(form.Cds.RecordCount()) - 1
                             : move == QLatin1String("reload") ? 39
                                                               : 30;
        grid.setCurrentIndex(form.CdsModel->index(startRow, 2));
        form.Session().SetSelection(kiv::RowSelection::FromSortedRows({5, 6, 7, 8}));
        QVERIFY(grid.SelectsMoreThanCursor());

        if (move == QLatin1String("go to")) {
            form.GoToLine->GoTo(expectedLine);
        } else if (move == QLatin1String("find")) {
            form.FindBar->TextBox->setText(QStringLiteral("E%1").arg(expectedLine));
            form.FindBar->FindNext();
            QTRY_VERIFY(!form.FindBar->Searching());
        } else if (move == QLatin1String("plot pick")) {
            form.Panes->SetOpen(SidePanes::Plot, true);
            emit form.Panes->PlotView().rowPicked(size_t(expectedLine - 1));
        } else if (move == QLatin1String("part pick")) {
            form.Panes->SetOpen(SidePanes::Part, true);
            emit form.Panes->PartView().rowPicked(size_t(expectedLine - 1));
        } else if (move == QLatin1String("reload")) {
            QTest::keyClick(&grid, Qt::Key_F5);
            QTRY_VERIFY(!form.Loading());
        } else if (move == QLatin1String("follow")) {
            QFile file(Report());
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("PT,N1,1\nPT,N2,2\n") > 0);
            file.close();
            QTRY_COMPARE(form.Cds.TotalRowCount(), size_t(Lines + 2));
        }
        grid.setFocus();

        const QModelIndex current = grid.currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(form.Cds.Record(size_t(current.row())).RowNo(), expectedLine);
        // The selection is that cell alone, in the grid and in the session.
        const QItemSelection selection = grid.selectionModel()->selection();
        QCOMPARE(selection.size(), 1);
        QCOMPARE(selection.front().topLeft(), current);
        QCOMPARE(selection.front().bottomRight(), current);
        QVERIFY(grid.RowsSelectedElsewhere().Empty());
        QVERIFY(!grid.SelectsMoreThanCursor());
        QTRY_COMPARE(form.Session().Selection(),
                     kiv::RowSelection::FromSortedRows({size_t(expectedLine - 1)}));
        // Ctrl+C copies what the frame shows.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), CellText(form, current) + u'\n');

        const QRect cell = grid.visualRect(current);
        const int height = grid.viewport()->height();
        QVERIFY(grid.viewport()->rect().contains(cell));
        if (placement == QLatin1String("middle")) {
            // In the middle third, unless the grid cannot scroll that far.
            if (grid.verticalScrollBar()->value() > 0) {
                QVERIFY2(cell.top() >= height / 3 - cell.height() &&
                             cell.bottom() <= height - height / 3 + cell.height(),
                         qPrintable(QStringLiteral("row at %1 of %2").arg(cell.top()).arg(height)));
            }
            QCOMPARE(grid.MarkedRow(), current.row()); // marked, with or without the focus
        } else if (placement == QLatin1String("bottom")) {
            QCOMPARE(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum());
            QCOMPARE(grid.MarkedRow(), -1);
        }
        // The user's own move ends the mark.
        QTest::keyClick(&grid, Qt::Key_Up);
        QCOMPARE(grid.MarkedRow(), -1);
    }

    // A right-click inside or outside another view's selection keeps it: the menu acts on it.
    void rightClickKeepsAnotherViewsSelection_data() {
        QTest::addColumn<int>("clickedRow");
        QTest::newRow("inside") << 6;
        QTest::newRow("outside") << 2;
    }
    void rightClickKeepsAnotherViewsSelection() {
        QFETCH(int, clickedRow);
        TestForm form;
        form.resize(1000, 640);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(Report());
        TyornDBGrid& grid = *form.DBGrid;
        grid.setCurrentIndex(form.CdsModel->index(20, 2));
        const kiv::RowSelection rows = kiv::RowSelection::FromSortedRows({5, 6, 7, 8});
        form.Session().SetSelection(rows);
        const QModelIndex before = grid.currentIndex();
        const QPoint at(grid.columnViewportPosition(3) + 5, grid.rowViewportPosition(clickedRow) + 5);
        QTest::mousePress(grid.viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid.viewport(), Qt::RightButton, {}, at);
        grid.ContextMenu()->hide();
        QCOMPARE(form.Session().Selection(), rows);
        QCOMPARE(grid.currentIndex(), before);
        QVERIFY(grid.SelectsMoreThanCursor());
        // A left click is the user's own: it replaces the selection.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(form.Session().Selection(), kiv::RowSelection::FromSortedRows({size_t(clickedRow)}));
    }

    // "N selected" in the status bar while more than the current cell is selected; Export then
    // starts with the selected rows and says how many rows each choice holds.
    void selectionCountedAndExported() {
        TestForm form;
        form.resize(1000, 640);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(Report());
        auto* count = form.StatusBar->findChild<QLabel*>(QStringLiteral("SelectionCount"));
        QVERIFY(count);
        form.DBGrid->setCurrentIndex(form.CdsModel->index(20, 2));
        QTRY_VERIFY(!count->isVisible());
        form.Session().SetSelection(kiv::RowSelection::FromSortedRows({5, 6, 7, 8, 1200}));
        QTRY_COMPARE(count->text(), QStringLiteral("5 selected"));
        QVERIFY(count->isVisible());

        QString selectedText, shownText, allText;
        bool selectedChecked = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            const auto button = [&](const char* name) {
                return dialog->findChild<QRadioButton*>(QLatin1String(name));
            };
            selectedChecked = button("ExportSelectedRows")->isChecked();
            selectedText = button("ExportSelectedRows")->text();
            shownText = button("ExportShownRows")->text();
            allText = button("ExportAllRows")->text();
            dialog->reject();
        });
        form.Exports->ExportInteractively();
        QVERIFY(selectedChecked);
        QCOMPARE(selectedText, QStringLiteral("Selected rows (5)"));
        QCOMPARE(shownText, QStringLiteral("Shown rows (2,000)"));
        QCOMPARE(allText, QStringLiteral("All rows (2,000)"));

        // A key press makes the cursor's cell the selection: nothing is counted, Export starts
        // with the shown rows.
        form.DBGrid->setFocus();
        QTest::keyClick(form.DBGrid, Qt::Key_Down);
        QTRY_VERIFY(!count->isVisible());
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            selectedChecked =
                dialog->findChild<QRadioButton*>(QStringLiteral("ExportSelectedRows"))->isChecked();
            dialog->reject();
        });
        form.Exports->ExportInteractively();
        QVERIFY(!selectedChecked);
    }
};

QTEST_MAIN(TestProgramMoves)
#include "tst_programmoves.moc"
