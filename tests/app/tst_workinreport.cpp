// Working in a report by keyboard, through the real window: find, go to, the row counts, the
// window's keys and the tool buttons' reach.
#include "FilterTypeList.h"
#include "FindBar.h"
#include "GoToLine.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "LoadStatus.h"
#include "RowCountPanel.h"
#include "StyleManager.h"

#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Line 1 a header, then K7 in several spellings; FEATNAME is grid column 2.
constexpr const char* Report = "VER,3.0\n"
                               "PT,P1,1,2,3\n"
                               "CIR,K7,1.5\n"
                               "PT,k7 left,4\n"
                               "PLN,E1,1,2,3\n"
                               "CIR,K70,2\n"
                               "PT,P9,9\n";

// Loads on the caller's thread: these tests work in a report, not on how it arrives.
class TestForm : public TKivMainForm {
  public:
    // Loads on the caller's thread, so each OpenFile returns with the rows already in the grid and
    // keys can follow at once. SaveSettings and ShowAboutBox are overridden below to count calls
    // instead of running the base versions.
    TestForm() : TKivMainForm(Options{.useSettings = true, .onStep = {}, .backgroundLoad = false}) {}
    // The find rows require this to stay 0 through every F3 press. escapeClosesTheBar requires
    // exactly 1 after one F1.
    int aboutBoxes = 0;
    int saves = 0;

  protected:
    // Replacing the base version means no about box appears during a test; only the call is
    // recorded.
    void ShowAboutBox() override { ++aboutBoxes; }
    void SaveSettings() override { ++saves; }
};

// Gives (column, row) so it compares directly with the data tables' QPoint(column, shown row).
// Gives (-1, -1) when the grid has no current index.
QPoint Cell(const TKivMainForm& form) {
    const QModelIndex current = form.DBGrid->currentIndex();
    return current.isValid() ? QPoint(current.column(), current.row()) : QPoint(-1, -1);
}

// Each blank-separated token is parsed as a key sequence, so "Shift+F3" becomes F3 with the Shift
// modifier. Only the first chord of each token is sent. Every key goes to whichever widget has the
// focus at that moment, so a key that moves the focus (Ctrl+F, Escape, Tab) also changes where the
// next key lands.
void PressKeys(const QString& keys) {
    for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QKeySequence sequence(key);
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(sequence[0].key()),
                        sequence[0].keyboardModifiers());
    }
}

} // namespace

// Every test builds its own form over the shared report. Any error box raised during a test is
// caught in messages_ and fails that test in cleanup.
class TestWorkInReport : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Written once in initTestCase; the tests only read it.
    QString report_;
    // Filled by the error-box hook in place of a dialog; cleared before each test.
    QStringList messages_;

    // The window must be active before keys are sent. The filter, when given, is typed and applied
    // with Return. The grid takes the focus last, so every test starts from the grid whether or
    // not a filter was typed.
    void Show(TKivMainForm& form, const QString& filter = {}) {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.OpenFile(report_);
        if (!filter.isEmpty()) {
            form.FilterEdit->setFocus();
            QTest::keyClicks(form.FilterEdit, filter);
            QTest::keyClick(form.FilterEdit, Qt::Key_Return);
        }
        // The QTRY that follows waits for the focus to arrive, because the focus change may not be
        // immediate.
        form.DBGrid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form.DBGrid);
    }

  private slots:
    // Test mode points QStandardPaths at test locations, so the settings this form uses
    // (useSettings is true) stay apart from the user's own.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        KivApplication::SetErrorBox([this](const QString& message, bool) { messages_ << message; });
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("YornSlateGray"), true));
        // One file serves every test; tests needing other content, such as targetsComeIntoView,
        // write their own.
        report_ = dir_.filePath(QStringLiteral("report.csv"));
        QFile file(report_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Report);
    }
    // Clearing here means cleanup judges only the messages of the test just run.
    void init() { messages_.clear(); }
    void cleanup() { QCOMPARE(messages_, QStringList()); }

    // Shown rows count from 0: row 2 is K7, row 3 is "k7 left" and row 5 is K70. With case
    // ignored, all three match "K7", so matching is by containment. Forward search runs 2 → 3 → 5
    // and then wraps to 2.
    void find_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("keys"); // after Ctrl+F and the text; the grid starts at (0, 0)
        QTest::addColumn<QPoint>("cell");  // (column, shown row)
        QTest::addColumn<QString>("note");
        QTest::newRow("Enter finds the first") << "K7" << false << "Return" << QPoint(2, 2) << "";
        QTest::newRow("F3 finds the next") << "K7" << false << "Return F3" << QPoint(2, 3) << "";
        QTest::newRow("F3 again") << "K7" << false << "Return F3 F3" << QPoint(2, 5) << "";
        QTest::newRow("wraps forward")
            << "K7" << false << "Return F3 F3 F3" << QPoint(2, 2) << "Search wrapped";
        // Searching backwards from row 0 passes the top, wraps, and lands on the last match, row
        // 5.
        QTest::newRow("Shift+F3 wraps back")
            << "K7" << false << "Shift+F3" << QPoint(2, 5) << "Search wrapped";
        QTest::newRow("previous") << "K7" << false << "Shift+F3 Shift+F3" << QPoint(2, 3) << "";
        QTest::newRow("match case") << "k7" << true << "Return" << QPoint(2, 3) << "";
        // "k7" with case matched occurs only in row 3. F3 therefore wraps round onto the same row
        // and reports the wrap.
        QTest::newRow("match case, the only one")
            << "k7" << true << "Return F3" << QPoint(2, 3) << "Search wrapped";
        // With no match the current cell stays at (0, 0).
        QTest::newRow("not found") << "zzz" << false << "Return" << QPoint(0, 0) << "Not found";
    }
    // Ctrl+F goes to the grid and moves the focus to the text box. Match case is set before
    // typing, and the remaining keys then go to the text box.
    void find() {
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(QString, keys);
        QFETCH(QPoint, cell);
        QFETCH(QString, note);
        TestForm form;
        Show(form);
        QVERIFY(!form.FindBar->isVisible());
        QCOMPARE(Cell(form), QPoint(0, 0));
        PressKeys(QStringLiteral("Ctrl+F"));
        QVERIFY(form.FindBar->isVisible());
        QCOMPARE(QApplication::focusWidget(), form.FindBar->TextBox);
        form.FindBar->MatchCase->setChecked(matchCase);
        QTest::keyClicks(form.FindBar->TextBox, text);
        PressKeys(keys);
        QCOMPARE(Cell(form), cell);
        QCOMPARE(form.FindBar->Note(), note);
        // None of the F3 or Shift+F3 presses may reach the about box.
        QCOMPARE(form.aboutBoxes, 0);
    }

    // Escape closes the bar and gives the focus back to the grid; F1 still opens the about box once.
    void escapeClosesTheBar() {
        TestForm form;
        Show(form);
        PressKeys(QStringLiteral("Ctrl+F"));
        QTest::keyClicks(form.FindBar->TextBox, QStringLiteral("K7"));
        // F1 is pressed while the find bar's text box has the focus, so the window's key still
        // works there.
        PressKeys(QStringLiteral("F1"));
        QCOMPARE(form.aboutBoxes, 1);
        PressKeys(QStringLiteral("Escape"));
        QVERIFY(!form.FindBar->isVisible());
        QCOMPARE(QApplication::focusWidget(), form.DBGrid);
        // Opening again selects the earlier text, so typing replaces it.
        PressKeys(QStringLiteral("Ctrl+F"));
        QCOMPARE(form.FindBar->TextBox->selectedText(), QStringLiteral("K7"));
        QCOMPARE(form.aboutBoxes, 1);
    }

    // The found row and the row gone to come whole into sight, in a file longer than the grid.
    void targetsComeIntoView() {
        const QString path = dir_.filePath(QStringLiteral("long.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int line = 1; line <= 2000; ++line)
            file.write(QStringLiteral("PT,%1,1.5\n")
                           .arg(line == 1500 ? QStringLiteral("K7") : QStringLiteral("P"))
                           .toLatin1());
        file.close();
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(path);
        // Requires the whole cell rectangle to lie inside the viewport; a partly visible row
        // fails.
        const auto wholeInSight = [&] {
            return form.DBGrid->viewport()->rect().contains(
                form.DBGrid->visualRect(form.DBGrid->currentIndex()));
        };
        // Called directly rather than by keys, because this form is only exposed and not made
        // active.
        form.FindBar->Open();
        QTest::keyClicks(form.FindBar->TextBox, QStringLiteral("K7"));
        form.FindBar->FindNext();
        QCOMPARE(Cell(form), QPoint(2, 1499));
        QVERIFY(wholeInSight());
        form.GoToLine->GoTo(700);
        // The column stays at 2 from the find: going to a line changes only the row.
        QCOMPARE(Cell(form), QPoint(2, 699));
        QVERIFY(wholeInSight());
    }

    void goTo_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("record");
        QTest::newRow("a shown line") << "" << 5 << 4;
        QTest::newRow("hidden: the next shown") << "CIR" << 4 << 1;
        QTest::newRow("shown when filtered") << "CIR" << 3 << 0;
        QTest::newRow("hidden after the last shown") << "CIR" << 7 << 1;
    }
    // askLineNumber is replaced, so no dialog opens. It records the upper limit it is offered and
    // answers with the row's line number.
    void goTo() {
        QFETCH(QString, filter);
        QFETCH(int, line);
        QFETCH(int, record);
        TestForm form;
        Show(form, filter);
        int asked = 0, maximum = 0;
        form.GoToLine->askLineNumber = [&](QWidget*, int, int max) {
            ++asked;
            maximum = max;
            return std::optional<int>(line);
        };
        PressKeys(QStringLiteral("Ctrl+G"));
        QCOMPARE(asked, 1);
        // The filter does not lower the limit offered.
        QCOMPARE(maximum, 7); // every line of the file, shown or not
        QCOMPARE(Cell(form), QPoint(0, record));
        QCOMPARE(QApplication::focusWidget(), form.DBGrid);
    }

    // Refusal comes back as an empty optional, shown here as 0. That is unambiguous because "0"
    // itself is refused.
    void lineNumberAsTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("line"); // 0: refused
        QTest::newRow("a number") << "2500" << qint64(2500);
        QTest::newRow("blanks around") << " 7 " << qint64(7);
        QTest::newRow("far beyond") << "99999" << qint64(99999);
        QTest::newRow("beyond 32 bits") << "99999999999" << qint64(99999999999);
        QTest::newRow("letters around digits") << "abc-12x" << qint64(0);
        QTest::newRow("negative") << "-12" << qint64(0);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("separators") << "2,500" << qint64(0);
        // Thirty nines exceed the qint64 range and are refused, while eleven digits pass.
        QTest::newRow("too long for any line") << QString(30, QLatin1Char('9')) << qint64(0);
    }
    void lineNumberAsTyped() {
        QFETCH(QString, text);
        QFETCH(qint64, line);
        QCOMPARE(GoToLineCommand::ParseLineNumber(text).value_or(0), line);
    }

    // A line past the end goes to the last and says so in the status bar.
    void goToPastTheEnd() {
        // 2500 is beyond the 7 lines, so the go-to lands on the last row, 6. The note prints the
        // asked number with a thousands separator.
        TestForm form;
        Show(form);
        form.GoToLine->askLineNumber = [](QWidget*, int, int) { return std::optional<qint64>(2500); };
        PressKeys(QStringLiteral("Ctrl+G"));
        QCOMPARE(Cell(form), QPoint(0, 6));
        QCOMPARE(form.LoadIndicator->Note(), QStringLiteral("Line 2,500 is past the end; the report has 7 lines"));
        form.GoToLine->GoTo(3);
        QCOMPARE(Cell(form), QPoint(0, 2));
    }

    // The real dialog: what is not a line number keeps it open with a note; a number goes.
    void goToDialogRefusesText() {
        // Ctrl+G blocks inside the dialog until it closes. The zero timer runs inside that wait
        // and drives the dialog from within. The outcome is kept in a flag and checked once
        // PressKeys returns.
        TestForm form;
        Show(form);
        bool refused = false;
        QTimer::singleShot(0, &form, [&] {
            auto* dialog = form.findChild<QDialog*>(QStringLiteral("GoToLineDialog"));
            QVERIFY(dialog);
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("LineNumber"));
            auto* note = dialog->findChild<QLabel*>(QStringLiteral("GoToNote"));
            box->selectAll();
            QTest::keyClicks(box, QStringLiteral("abc-12x"));
            QTest::keyClick(box, Qt::Key_Return);
            // The dialog must still be open after Return and must show a note.
            refused = dialog->isVisible() && !note->text().isEmpty();
            box->selectAll();
            QTest::keyClicks(box, QStringLiteral("5"));
            // Typing new text empties the earlier note before Return is pressed.
            QVERIFY(note->text().isEmpty());
            QTest::keyClick(box, Qt::Key_Return);
        });
        PressKeys(QStringLiteral("Ctrl+G"));
        QVERIFY(refused);
        QCOMPARE(Cell(form), QPoint(0, 4));
    }

    // The "cir" row shows the wrong-case filter matching nothing, while the text names the type
    // that would match and its count.
    void counts_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("text");
        QTest::newRow("no filter") << ""
                                   << "7 rows";
        QTest::newRow("a filter") << "CIR"
                                  << "2 of 7 rows";
        QTest::newRow("a filter matching nothing") << "xyz!!"
                                                   << "0 of 7 rows";
        QTest::newRow("a type in the wrong case") << "cir"
                                                  << "0 of 7 rows; CIR has 2";
    }
    // The panel is empty before any file is opened and again after CloseFile.
    void counts() {
        QFETCH(QString, filter);
        QFETCH(QString, text);
        TestForm form;
        QCOMPARE(form.RowCounts->text(), QString());
        Show(form, filter);
        QCOMPARE(form.RowCounts->text(), text);
        form.CloseFile();
        QCOMPARE(form.RowCounts->text(), QString());
    }

    // The filter box's list: the types present with their counts; choosing one applies it, typing
    // still works as before.
    void typeList() {
        // Emitting aboutToShow by hand fills the list without popping it up. The expected order
        // puts higher counts first and the tied PLN before VER.
        TestForm form;
        Show(form);
        form.TypeList->List()->aboutToShow();
        QStringList entries;
        for (const QAction* action : form.TypeList->List()->actions())
            if (!action->isSeparator() && !qobject_cast<const QWidgetAction*>(action)) // the ticks for several types follow
                entries << action->text();
        QCOMPARE(entries, (QStringList{"PT\t3", "CIR\t2", "PLN\t1", "VER\t1"}));
        // Index 1 of the raw action list is CIR, so the list starts with plain entries and nothing
        // comes before them.
        form.TypeList->List()->actions().at(1)->trigger();
        QCOMPARE(form.FilterEdit->text(), QStringLiteral("CIR"));
        QCOMPARE(form.RowCounts->text(), QStringLiteral("2 of 7 rows"));
        // From the box by keyboard: Alt+Down opens the list.
        form.FilterEdit->setFocus();
        // Alt+Down shows the list as a popup. This timer acts on it once it is up: the first Down
        // highlights the top entry, PT, and Return chooses it.
        QTimer::singleShot(0, &form, [&] {
            QTRY_VERIFY(form.TypeList->List()->isVisible());
            QTest::keyClick(form.TypeList->List(), Qt::Key_Down);
            QTest::keyClick(form.TypeList->List(), Qt::Key_Return);
        });
        QTest::keyClick(form.FilterEdit, Qt::Key_Down, Qt::AltModifier);
        QTRY_COMPARE(form.FilterEdit->text(), QStringLiteral("PT"));
        QCOMPARE(form.RowCounts->text(), QStringLiteral("3 of 7 rows"));
    }

    // Counts are printed with thousands separators, and a count of 1 is singular. Once filtered,
    // the "of" form is kept even when every row is shown.
    void countText_data() {
        QTest::addColumn<qulonglong>("shown");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QString>("text");
        QTest::newRow("thousands") << 1000000ull << 1000000ull << false << "1,000,000 rows";
        QTest::newRow("one row") << 1ull << 1ull << false << "1 row";
        QTest::newRow("filtered thousands") << 12345ull << 1000000ull << true << "12,345 of 1,000,000 rows";
        QTest::newRow("filter shows all") << 3ull << 3ull << true << "3 of 3 rows";
    }
    void countText() {
        QFETCH(qulonglong, shown);
        QFETCH(qulonglong, total);
        QFETCH(bool, filtered);
        QFETCH(QString, text);
        QCOMPARE(RowCountPanel::CountText(shown, total, filtered), text);
    }

    // Ctrl+Q quits as the exit button does: the settings are saved once and the window closes.
    void quitSavesLikeTheExitButton_data() {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("exit button") << false;
        QTest::newRow("Ctrl+Q") << true;
    }
    // Both ways must call SaveSettings exactly once and hide the window.
    void quitSavesLikeTheExitButton() {
        QFETCH(bool, byKeys);
        TestForm form;
        Show(form);
        if (byKeys)
            PressKeys(QStringLiteral("Ctrl+Q"));
        else
            form.ToolBtnExit->click();
        QCOMPARE(form.saves, 1);
        QVERIFY(!form.isVisible());
    }

    // Tab runs Exit → Open → filter box → grid. Shift+Tab walks back from the filter box through
    // Open to Exit.
    void tabReachesTheButtons() {
        TestForm form;
        Show(form);
        form.ToolBtnExit->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), form.ToolBtnExit);
        const QList<QWidget*> order = {form.ToolBtnOpen, form.FilterEdit, form.DBGrid};
        for (QWidget* next : order) {
            PressKeys(QStringLiteral("Tab"));
            QCOMPARE(QApplication::focusWidget(), next);
        }
        form.FilterEdit->setFocus(Qt::TabFocusReason);
        PressKeys(QStringLiteral("Shift+Tab"));
        QCOMPARE(QApplication::focusWidget(), form.ToolBtnOpen);
        PressKeys(QStringLiteral("Shift+Tab"));
        QCOMPARE(QApplication::focusWidget(), form.ToolBtnExit);

        // The tooltips carry the keys, and the accessible names give the plain action.
        QCOMPARE(form.ToolBtnExit->toolTip(), QStringLiteral("Exit (Ctrl+Q)"));
        QCOMPARE(form.ToolBtnOpen->toolTip(), QStringLiteral("Open (Ctrl+O)"));
        QCOMPARE(form.ToolBtnExit->accessibleName(), QStringLiteral("Exit"));
        QCOMPARE(form.ToolBtnOpen->accessibleName(), QStringLiteral("Open"));
        QVERIFY(!form.Logo->accessibleName().isEmpty());
    }

    // Ctrl+L moves the focus to the filter box with its text selected. It leaves the applied
    // filter, and so the count, as it was.
    void ctrlLSelectsTheFilterText() {
        TestForm form;
        Show(form, QStringLiteral("CIR"));
        QCOMPARE(QApplication::focusWidget(), form.DBGrid);
        PressKeys(QStringLiteral("Ctrl+L"));
        QCOMPARE(QApplication::focusWidget(), form.FilterEdit);
        QCOMPARE(form.FilterEdit->selectedText(), QStringLiteral("CIR"));
        QCOMPARE(form.RowCounts->text(), QStringLiteral("2 of 7 rows"));
    }
};

// QTEST_MAIN creates the application object the widget tests need.
QTEST_MAIN(TestWorkInReport)
#include "tst_workinreport.moc"
