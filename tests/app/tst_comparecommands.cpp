// "Compare with..." in the window: Ctrl+D asks for a second report as the open command does, loads
// it beside the open one and says in the status bar what differs; Ctrl+Shift+D closes it; a second
// report that cannot be read goes to the error report and leaves the open one as it was.
#include "CompareCommands.h"
#include "ComparedReport.h"
#include "HandlerEdge.h"
#include "KivMain.h"
#include "LoadStatus.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Main window with settings, step callback and background load all off (Options given
// positionally); the dialog for the second report is replaced by `answer`.
class Form : public TKivMainForm {
  public:
    Form() : TKivMainForm(Options{false, {}, false}) {}
    std::optional<QString> answer;

  protected:
    // Ctrl+D gets its file from here instead of from a modal dialog, which would block the test;
    // an empty answer acts as a cancelled dialog.
    std::optional<QString> ExecuteOpenDlg() override { return answer; }
};

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

const QByteArray Header = "VER,Report\nDATE,1\n\n\n\n\n\n\nEND\n";

} // namespace

class TestCompareCommands : public QObject {
    Q_OBJECT
  private slots:
    void comparesWithTheChosenReport();
    void stepsFromDifferenceToDifference();
    void aReportThatCannotBeReadIsReported();
};

void TestCompareCommands::comparesWithTheChosenReport() {
    QTemporaryDir dir;
    Form form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Against b.csv: P2's 2 equals 2.000 by value, P1 changes 1 to 1.5 and gains a field 7 (2
    // cells, 1 row), C1 is only here and P3 only in b.csv, which matches the expected summary.
    form.OpenFile(Write(dir, "a.csv", Header + "PT,P1,1\nPT,P2,2\nCIR,C1,5\n"));
    form.answer = Write(dir, "b.csv", Header + "PT,P2,2.000\nPT,P1,1.5,7\nPT,P3,3\n");
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    // Polled because the comparison is made off the window's thread.
    QTRY_COMPARE_WITH_TIMEOUT(form.Compare->Summary(),
                              QStringLiteral("Compared with b.csv: 2 changed cells in 1 row, 1 row only here, 1 only in b.csv"),
                              10000);
    QCOMPARE(form.Cds.TotalRowCount(), size_t(12)); // the open report stays the one shown

    // 5.0 against 5 counts as equal, so nothing differs.
    form.answer = Write(dir, "c.csv", Header + "PT,P1,1\nPT,P2,2\nCIR,C1,5.0\n");
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(form.Compare->Summary(), QStringLiteral("Same as c.csv"), 10000);

    form.answer.reset(); // the dialog cancelled: the comparison stays
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(form.Compare->Summary(), QStringLiteral("Same as c.csv"));

    // Ctrl+Shift+D drops the second report and clears the summary.
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form.Compare->Summary(), QString());
    QVERIFY(!form.Compare->Compared().Comparison());
}

void TestCompareCommands::stepsFromDifferenceToDifference() {
    QTemporaryDir dir;
    Form form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Line 11 changed in X and Y, line 12 only here, line 13 the same, line 14 changed in Z.
    form.OpenFile(Write(dir, "a.csv", Header + "PT,P1,1\nPT,P2,52.0008,1.5\nPT,P3,3\nPT,P4,4\nPT,P5,5,6,abc\n"));
    form.answer = Write(dir, "b.csv", Header + "PT,P1,1.0\nPT,P2,52.0021,1.25\nPT,P4,4\nPT,P5,5,6,abd\n");
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(form.Compare->Compared().Comparison(), 10000);
    form.Session().SetCurrentRow(0);
    QTest::keyClick(&form, Qt::Key_F8);
    QCOMPARE(form.Session().CurrentRow(), size_t(10));
    // The change is shown with its delta: 52.0021 - 52.0008 = +0.0013, 1.25 - 1.5 = -0.25.
    QCOMPARE(form.LoadIndicator->Note(),
             QStringLiteral("Line 11: X 52.0008 \u2192 52.0021 (+0.0013), Y 1.5 \u2192 1.25 (-0.25)"));
    QTest::keyClick(&form, Qt::Key_F8);
    QCOMPARE(form.Session().CurrentRow(), size_t(11));
    QCOMPARE(form.LoadIndicator->Note(), QStringLiteral("Line 12: only in this report"));
    QTest::keyClick(&form, Qt::Key_F8);
    // Row 12 (P4) is the same in both, so the step goes from row 11 to row 13.
    QCOMPARE(form.Session().CurrentRow(), size_t(13));
    QCOMPARE(form.LoadIndicator->Note(), QStringLiteral("Line 14: Z abc \u2192 abd"));
    QTest::keyClick(&form, Qt::Key_F8);
    // At the last difference F8 stays put and only says so; Shift+F8 behaves the same at the
    // first.
    QCOMPARE(form.Session().CurrentRow(), size_t(13));
    QCOMPARE(form.LoadIndicator->Note(), QStringLiteral("No further difference"));
    QTest::keyClick(&form, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(form.Session().CurrentRow(), size_t(11));
    QTest::keyClick(&form, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(form.Session().CurrentRow(), size_t(10));
    QTest::keyClick(&form, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(form.Session().CurrentRow(), size_t(10));
    QCOMPARE(form.LoadIndicator->Note(), QStringLiteral("No earlier difference"));
}

void TestCompareCommands::aReportThatCannotBeReadIsReported() {
    QTemporaryDir dir;
    int reported = 0;
    // Rethrows the current exception inside the handler so that only std::exception failures are
    // counted.
    HandlerEdge::SetReport([&] {
        try {
            throw;
        } catch (const std::exception&) {
            ++reported;
        }
    });
    Form form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenFile(Write(dir, "a.csv", Header + "PT,P1,1\n"));
    form.answer = dir.filePath("missing.csv");
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    // The missing file fails in the background load, so the count is polled.
    QTRY_COMPARE_WITH_TIMEOUT(reported, 1, 10000);
    QCOMPARE(form.Compare->Summary(), QString());
    // 10 rows = 9 header lines + 1 data row: the open report is unchanged.
    QCOMPARE(form.Cds.TotalRowCount(), size_t(10));
    // The handler captures `reported` by reference, so it is removed before that variable goes out
    // of scope.
    HandlerEdge::SetReport({});
}

QTEST_MAIN(TestCompareCommands)
#include "tst_comparecommands.moc"
