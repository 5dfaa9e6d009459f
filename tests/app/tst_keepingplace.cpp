// The user's place in the grid (current row by ROWNO, its column, the left column) across a new
// filter, an unchanged one and a reload, through the real window and its keys.
#include "FileWatch.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "LoadStatus.h"
#include "StyleManager.h"
#include "TableSearch.h"

#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 2,000 lines: every tenth a TOL, every seventh a CIR (CIR-C where the line is also even), the
// rest PT. ROWNO n is the n-th line.
QByteArray MakeReport(int lines) {
    QByteArray text;
    for (int n = 1; n <= lines; ++n) {
        const char* type = n % 10 == 0 ? "TOL" : n % 7 == 0 ? (n % 2 ? "CIR" : "CIR-C") : "PT";
        // Each line carries the type, the label E plus its number, and twelve numbers. The labels
        // keep any two lines apart, while the type column is what the filters in the data rows
        // match.
        text += QByteArray(type) + ",E" + QByteArray::number(n) + ",1,2,3,4,5,6,7,8,9,10,11,12\n";
    }
    return text;
}

// The window without stored settings, loading on the calling thread, so it is ready as soon as
// OpenFile returns.
class TestForm : public TKivMainForm {
  public:
    TestForm() : TKivMainForm(Options{.useSettings = false, .onStep = {}, .backgroundLoad = false}) {}
};

// Gives 0 when the grid has no current cell, which the "nothing shown" row expects once its filter
// leaves no rows.
int CurrentRowNo(const TKivMainForm& form) {
    const QModelIndex current = form.DBGrid->currentIndex();
    return current.isValid() ? form.Cds.Record(size_t(current.row())).RowNo() : 0;
}

// Counts the current cell as in view if any part of it overlaps the viewport, not only if it is
// wholly shown.
bool CurrentInView(const TKivMainForm& form) {
    const QRect cell = form.DBGrid->visualRect(form.DBGrid->currentIndex());
    return form.DBGrid->viewport()->rect().intersects(cell);
}

// Goes through the keys: Ctrl+L from whatever has focus must land in the filter box, which is
// checked before typing.
void TypeFilter(TKivMainForm& form, const QString& text) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), form.FilterEdit);
    // The text is left untouched when it already matches, so an unchanged filter reaches the grid
    // as the same text, not as a cleared and retyped one.
    if (text != form.FilterEdit->text()) {
        form.FilterEdit->clear();
        QTest::keyClicks(form.FilterEdit, text);
    }
    // Tab leaves the box for the grid, which applies what it holds.
    QTest::keyClick(form.FilterEdit, Qt::Key_Tab);
    // The move of focus to the grid may settle after the key, so it is polled.
    QTRY_COMPARE(QApplication::focusWidget(), form.DBGrid);
}

} // namespace

class TestKeepingPlace : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QStringList messages_;

  private slots:
    // Test mode keeps settings out of the user's own paths. Error boxes are collected instead of
    // shown, and cleanup requires each row to leave none.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        KivApplication::SetErrorBox([this](const QString& message, bool) { messages_ << message; });
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("YornSlateGray"), true));
    }
    void init() { messages_.clear(); }
    void cleanup() { QCOMPARE(messages_, QStringList()); }

    void placeKept_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("rowNo");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("then"); // a new filter, or "reload" for F5 on a changed file
        QTest::addColumn<int>("expectedRowNo");
        QTest::newRow("unchanged filter") << "CIR" << 77 << 5 << "CIR" << 77;
        QTest::newRow("unchanged, no filter") << "" << 14 << 5 << "" << 14;
        QTest::newRow("changed, row still shown") << "CIR" << 1407 << 6 << "CIR*" << 1407;
        QTest::newRow("cleared") << "TOL" << 1500 << 4 << "" << 1500;
        QTest::newRow("changed, row hidden: the nearest shown") << "" << 1503 << 5 << "TOL" << 1500;
        QTest::newRow("nearest, the later one on a tie") << "" << 1505 << 5 << "TOL" << 1510;
        QTest::newRow("hidden beyond the last shown") << "" << 1999 << 3 << "CIR-C" << 1988;
        QTest::newRow("changed, nothing shown") << "PT" << 11 << 5 << "XYZ" << 0;
        QTest::newRow("reload, row shown") << "CIR" << 1407 << 6 << "reload" << 1407;
        QTest::newRow("reload, row gone") << "" << 1990 << 5 << "reload" << 1900;
    }
    void placeKept() {
        QFETCH(QString, filter);
        QFETCH(int, rowNo);
        QFETCH(int, column);
        QFETCH(QString, then);
        QFETCH(int, expectedRowNo);
        const QString report = dir_.filePath(QStringLiteral("place.csv"));
        {
            QFile file(report);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(MakeReport(2000));
        }
        TestForm form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Session().Watch().Watch({});
        form.OpenFile(report);
        form.DBGrid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form.DBGrid);
        if (!filter.isEmpty()) TypeFilter(form, filter);
        // Finds the record that holds the given line under the filter now in force, and the next
        // check confirms it.
        const size_t record = kiv::RecordForLine(form.Cds, rowNo);
        QCOMPARE(form.Cds.Record(record).RowNo(), rowNo);
        const QModelIndex start = form.CdsModel->index(int(record), column);
        form.DBGrid->setCurrentIndex(start);
        form.DBGrid->scrollTo(start, QAbstractItemView::PositionAtCenter);
        // A horizontal scroll is set so the test can check that the left column survives the
        // change as well.
        form.DBGrid->SetLeftCol(3);
        const int leftCol = form.DBGrid->LeftCol();
        const int topRow = form.DBGrid->TopRow();
        QCOMPARE(CurrentRowNo(form), rowNo);

        // The report is rewritten shorter and F5 reloads it. The load must finish before the place
        // is read, and the note proves a reload happened rather than a fresh open.
        if (then == QLatin1String("reload")) {
            QFile file(report); // the file now ends at line 1900
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(MakeReport(1900));
            file.close();
            QTest::keyClick(form.DBGrid, Qt::Key_F5);
            QTRY_VERIFY(!form.Loading());
            QVERIFY(form.LoadIndicator->Note().startsWith(QStringLiteral("Reloaded ")));
        } else {
            TypeFilter(form, then);
        }
        // A reload keeps the filter box text. A new filter leaves the typed text in it.
        QCOMPARE(form.FilterEdit->text(), then == QLatin1String("reload") ? filter : then);
        QCOMPARE(CurrentRowNo(form), expectedRowNo);
        // With no row shown there is no current cell, so column, scroll and view are not checked.
        if (expectedRowNo == 0) return;
        QCOMPARE(form.DBGrid->currentIndex().column(), column);
        QCOMPARE(form.DBGrid->LeftCol(), leftCol);
        QVERIFY(CurrentInView(form));
        // The top row is compared only where the shown rows did not change, or a reload kept the
        // same row. In every other case the grid may scroll to keep the cell visible.
        if (then == filter || (then == QLatin1String("reload") && expectedRowNo == rowNo))
            QCOMPARE(form.DBGrid->TopRow(), topRow); // nothing moved
    }
};

QTEST_MAIN(TestKeepingPlace)
#include "tst_keepingplace.moc"
