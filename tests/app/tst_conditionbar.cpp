// Showing only the rows where a condition holds, through the real window: the bar, its keys and
// menus, the counts, a refused condition, the filter beside it, and Escape during a long test.
#include "ColumnLayout.h"
#include "ConditionBar.h"
#include "FilterTypeList.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "RowCountPanel.h"
#include "StyleManager.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Line 1 a header; X is grid column 3.
constexpr const char* Report = "VER,3.0\n"
                               "PT,P1,1,2,3\n"
                               "CIR,K7,1.5\n"
                               "PT,k7 left,4\n"
                               "PLN,E1,1,2,3\n"
                               "CIR,K70,2\n"
                               "PT,P9,9\n";

class TestForm : public TKivMainForm {
  public:
    TestForm() : TKivMainForm(Options{.useSettings = false, .onStep = {}, .backgroundLoad = false}) {}
};

void Press(QWidget* widget, QKeySequence keys) {
    QVERIFY(widget);
    QTest::keyClick(widget, Qt::Key(keys[0].key()), keys[0].keyboardModifiers());
}

std::vector<int> ShownLines(TKivMainForm& form) {
    std::vector<int> lines;
    const kiv::MeasurementTable& table = form.Session().Table();
    for (size_t record = 0; record < table.RecordCount(); ++record)
        lines.push_back(table.Record(record).RowNo());
    return lines;
}

} // namespace

class TestConditionBar : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString report_;
    QStringList messages_;

    void Show(TKivMainForm& form, const QString& path) {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.OpenFile(path);
        form.DBGrid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form.DBGrid);
    }
    // Types the condition into the bar opened by its key and presses Enter; waits for the rows.
    void ShowWhere(TKivMainForm& form, const QString& condition) {
        Press(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
        QVERIFY(form.Conditions->isVisible());
        QCOMPARE(QApplication::focusWidget(), form.Conditions->TextBox);
        QTest::keyClick(form.Conditions->TextBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.Conditions->TextBox, condition);
        QTest::keyClick(form.Conditions->TextBox, Qt::Key_Return);
        QTRY_VERIFY(!form.Session().Narrowing());
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        KivApplication::SetErrorBox([this](const QString& message, bool) { messages_ << message; });
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("YornSlateGray"), true));
        report_ = dir_.filePath(QStringLiteral("report.csv"));
        QFile file(report_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Report);
    }
    void init() { messages_.clear(); }
    void cleanup() { QCOMPARE(messages_, QStringList()); }

    // The condition and the type filter both hold; the counts say a condition is active.
    void showsRowsWhereItHolds_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<std::vector<int>>("lines");
        QTest::addColumn<QString>("counts");
        QTest::newRow("numbers") << "" << "X > 1.5" << std::vector<int>{4, 6, 7} << "3 of 7 rows; condition active";
        QTest::newRow("text, begins with") << "" << R"(FEATNAME = "K7*")" << std::vector<int>{3, 6}
                                           << "2 of 7 rows; condition active";
        QTest::newRow("with the filter") << "PT" << "X > 1.5 or ROWNO = 2" << std::vector<int>{2, 4, 7}
                                         << "3 of 7 rows; condition active";
        QTest::newRow("nothing holds") << "CIR" << "X > 100" << std::vector<int>{} << "0 of 7 rows; condition active";
    }
    void showsRowsWhereItHolds() {
        QFETCH(QString, filter);
        QFETCH(QString, condition);
        QFETCH(std::vector<int>, lines);
        QFETCH(QString, counts);
        TestForm form;
        Show(form, report_);
        if (!filter.isEmpty()) {
            form.FilterEdit->setFocus();
            QTest::keyClicks(form.FilterEdit, filter);
            QTest::keyClick(form.FilterEdit, Qt::Key_Return);
            form.DBGrid->setFocus();
        }
        ShowWhere(form, condition);
        QCOMPARE(ShownLines(form), lines);
        QCOMPARE(form.RowCounts->text(), counts);
        QCOMPARE(form.Conditions->AppliedText(), condition);
        // Closing the bar leaves it in sight while the condition holds.
        Press(form.Conditions->TextBox, QKeySequence(Qt::Key_Escape));
        QCOMPARE(QApplication::focusWidget(), form.DBGrid);
        QVERIFY(form.Conditions->isVisible());
        // "Show all" gives the filter's rows back; then the bar closes.
        form.Conditions->ClearButton->click();
        QVERIFY(!form.Session().Table().Narrowed());
        QVERIFY(!form.RowCounts->text().contains(QStringLiteral("condition")));
        form.Conditions->Open();
        Press(form.Conditions->TextBox, QKeySequence(Qt::Key_Escape));
        QVERIFY(!form.Conditions->isVisible());
    }

    // A refused condition says why in German and changes nothing, the one applied before included.
    void refusedConditionChangesNothing_data() {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown column") << "XYZ > 1" << "Unbekannte Spalte 'XYZ' an Stelle 1";
        QTest::newRow("unfinished") << "X >" << "an Stelle";
    }
    void refusedConditionChangesNothing() {
        QFETCH(QString, condition);
        QFETCH(QString, message);
        TestForm form;
        Show(form, report_);
        ShowWhere(form, QStringLiteral("X > 1.5"));
        const std::vector<int> before = ShownLines(form);
        QSignalSpy resets(form.CdsModel, &QAbstractItemModel::modelReset);
        ShowWhere(form, condition);
        QVERIFY2(form.Conditions->Note().contains(message), qPrintable(form.Conditions->Note()));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(ShownLines(form), before);
        QCOMPARE(form.Conditions->AppliedText(), QStringLiteral("X > 1.5"));
        // Typing clears the message.
        QTest::keyClick(form.Conditions->TextBox, Qt::Key_Space);
        QCOMPARE(form.Conditions->Note(), QString());
    }

    // The grid's menu and the title menu open the bar; the title's puts its column in the box.
    void menusOpenTheBar() {
        TestForm form;
        Show(form, report_);
        QMenu* menu = form.Columns->TitleMenu(3);
        QAction* show = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Show rows where...")) show = action;
        QVERIFY(show);
        show->trigger();
        QVERIFY(form.Conditions->isVisible());
        QCOMPARE(form.Conditions->TextBox->text(), QStringLiteral("X "));
        delete menu;
        bool inGridMenu = false;
        for (QAction* action : form.DBGrid->ContextMenu()->actions())
            inGridMenu = inGridMenu || action->text() == QStringLiteral("Show rows where...");
        QVERIFY(inGridMenu);
    }

    // The title menu's quick conditions take the current row's value in that column, and narrow
    // an applied condition further.
    void quickConditionsFromTheTitleMenu() {
        TestForm form;
        Show(form, report_);
        form.Session().SetCurrentRow(2); // CIR,K7,1.5
        const auto trigger = [&](int column, const QString& text) {
            std::unique_ptr<QMenu> menu(form.Columns->TitleMenu(column));
            QStringList texts;
            for (QAction* action : menu->actions()) {
                texts << action->text();
                if (action->text() != text) continue;
                action->trigger();
                return;
            }
            QFAIL(qPrintable(texts.join(QLatin1Char('|'))));
        };
        trigger(3, QStringLiteral("Show rows where X > 1.5"));
        QTRY_VERIFY(!form.Session().Narrowing());
        QCOMPARE(ShownLines(form), (std::vector<int>{4, 6, 7}));
        QCOMPARE(form.Conditions->AppliedText(), QStringLiteral("X > 1.5"));
        form.Session().SetCurrentRow(3); // PT,k7 left,4
        trigger(1, QStringLiteral("Narrow to rows where TYPE = PT"));
        QTRY_VERIFY(!form.Session().Narrowing());
        QCOMPARE(ShownLines(form), (std::vector<int>{4, 7}));
        QCOMPARE(form.Conditions->TextBox->text(), QStringLiteral("(X > 1.5) and TYPE = \"PT\""));
        // No order on a text; between leaves the upper end to the user.
        std::unique_ptr<QMenu> menu(form.Columns->TitleMenu(2));
        for (QAction* action : menu->actions())
            QVERIFY2(!action->text().contains(QLatin1Char('>')), qPrintable(action->text()));
        trigger(3, QStringLiteral("Narrow to rows where X is between 4 and..."));
        QCOMPARE(form.Conditions->TextBox->text(),
                 QStringLiteral("((X > 1.5) and TYPE = \"PT\") and X >= 4 and X <= "));
        QCOMPARE(QApplication::focusWidget(), form.Conditions->TextBox);
    }

    // Ticking several types in the type list shows them together as a condition in the bar; the
    // type box keeps its own text and meaning.
    void severalTypesAtOnce() {
        TestForm form;
        Show(form, report_);
        QMenu* list = form.TypeList->List();
        emit list->aboutToShow();
        auto* ticks = list->findChild<QListWidget*>(QStringLiteral("TypeTicks"));
        QVERIFY(ticks);
        QStringList offered;
        for (int i = 0; i < ticks->count(); ++i) {
            offered << ticks->item(i)->text();
            if (offered.last() == QStringLiteral("CIR") || offered.last() == QStringLiteral("PLN"))
                ticks->item(i)->setCheckState(Qt::Checked);
        }
        QVERIFY2(offered.contains(QStringLiteral("CIR")) && offered.contains(QStringLiteral("PLN")), qPrintable(offered.join(QLatin1Char(' '))));
        list->findChild<QPushButton*>(QStringLiteral("ShowTickedTypes"))->click();
        QTRY_VERIFY(!form.Session().Narrowing());
        QCOMPARE(ShownLines(form), (std::vector<int>{3, 5, 6}));
        QCOMPARE(form.Conditions->TextBox->text(), QStringLiteral(R"(TYPE = "CIR" or TYPE = "PLN")"));
        QVERIFY(form.Conditions->isVisible());
        QCOMPARE(form.FilterEdit->text(), QString());
        QCOMPARE(form.Session().Table().Filter(), std::string());
    }

    // On a big report the rows are tested on a worker: Escape stops it, and the rows shown stay.
    void escapeStopsTheTest() {
        const QString big = dir_.filePath(QStringLiteral("big.csv"));
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray lines = QByteArray(Report).mid(8);
        file.write(QByteArray(Report) + lines.repeated(200000));
        file.close();
        TestForm form;
        Show(form, big);
        const size_t total = form.Session().Table().TotalRowCount();
        QSignalSpy resets(form.CdsModel, &QAbstractItemModel::modelReset);
        Press(form.DBGrid, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
        QTest::keyClicks(form.Conditions->TextBox, QStringLiteral("abs(X) > 5"));
        QTest::keyClick(form.Conditions->TextBox, Qt::Key_Return);
        QVERIFY(form.Session().Narrowing());
        form.DBGrid->setFocus();
        Press(form.DBGrid, QKeySequence(Qt::Key_Escape));
        QVERIFY(!form.Session().Narrowing());
        QTest::qWait(20);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(form.Session().Table().RecordCount(), total);
        QVERIFY(!form.Session().AppliedCondition());
        QCOMPARE(form.Conditions->TextBox->text(), QString()); // what the rows are shown by
        // Once it runs to its end, the rows are there.
        form.Conditions->Apply(QStringLiteral("abs(X) > 5"));
        QTRY_VERIFY_WITH_TIMEOUT(!form.Session().Narrowing(), 20000);
        QCOMPARE(form.Session().Table().RecordCount(), size_t(200001));
    }
};

QTEST_MAIN(TestConditionBar)
#include "tst_conditionbar.moc"
