// Working inside a report in the main window: the visible cursor and selection, copying, the
// header band repainted whole, and the cursor following a dragged thumb.
#include "KivApplication.h"
#include "KivMain.h"
#include "StyleManager.h"
#include "WindowPicture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTest>

namespace {

// Header lines with non-ASCII values (Windows-1252 ä, Ø, ü), an empty line, a text block of two
// continuation lines, features with an empty value, and a euro sign (byte 80).
const QString Fixture = QStringLiteral(KIV_FIXTURES "/app/selection.csv");
const QString WindowFixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");
constexpr int Columns = 28;

// A line of copied text: the values given, then empty ones up to k2.
QString Line(const QStringList& values) {
    QStringList all = values;
    while (all.size() < Columns)
        all << QString();
    return all.join(u'\t') + u'\n';
}

const QString AllTitles =
    QStringLiteral("ROWNO\tTYPE\tFEATNAME\tX\tY\tZ\ti\tj\tk\tATTR1\tVAR1\tVAR2\ti1\tj1\tk1\tORIENT\tTOLNAME\t"
                   "LAYER\tTHICK\tZGS\tRAD\tTXTNAME\tMSTNAME\tFLANGERADIUS\tFLANGEHEIGHT\ti2\tj2\tk2\n");

// The window's cell handler, reachable for a recorder.
class Form : public TKivMainForm {
  public:
    Form() : TKivMainForm(Options{.useSettings = false, .onStep = {}, .backgroundLoad = false}) {}
    using TKivMainForm::DBGridDrawColumnCell;
};

// The real window, shown and active, with a file loaded and the grid focused.
struct Window {
    Form form;
    QSet<QPair<int, int>> painted; // (shown row, data column) handed to the cell handler

    explicit Window(const QString& file = Fixture) {
        form.OpenFile(file);
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form)) qFatal("the window did not become active");
        form.DBGrid->setFocus();
    }
    TyornDBGrid& Grid() { return *form.DBGrid; }
    QPoint CellPoint(int row, int col) {
        return {Grid().columnViewportPosition(col) + 10, Grid().rowViewportPosition(row) + 10};
    }
    void Click(int row, int col, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, modifiers, CellPoint(row, col));
    }
    void Key(const QString& sequence) {
        const QKeyCombination key = QKeySequence::fromString(sequence)[0];
        QTest::keyClick(&Grid(), key.key(), key.keyboardModifiers());
    }
    void Filter(const QString& text) {
        form.FilterEdit->setFocus();
        form.FilterEdit->setText(text);
        QTest::keyClick(form.FilterEdit, Qt::Key_Return);
        Grid().setFocus();
    }
    void Menu(const QString& command) {
        const QModelIndex current = Grid().currentIndex();
        const QPoint at = CellPoint(std::max(current.row(), 0), std::max(current.column(), 0));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(Grid().viewport(), &event);
        QMenu* menu = Grid().ContextMenu();
        QTRY_VERIFY(menu->isVisible());
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == command) chosen = action;
        QVERIFY2(chosen, qPrintable(command));
        menu->hide();
        chosen->trigger();
    }
    // Runs steps such as "click 2 1", "shift-click 4 0", "ctrl-click 9 3", "key Shift+Down",
    // "filter CIR", "menu Copy with titles".
    void Run(const QStringList& steps) {
        for (const QString& step : steps) {
            const QString verb = step.section(u' ', 0, 0), rest = step.section(u' ', 1);
            const auto cell = [&] {
                return std::pair{rest.section(u' ', 0, 0).toInt(), rest.section(u' ', 1).toInt()};
            };
            if (verb == "click") {
                Click(cell().first, cell().second);
            } else if (verb == "shift-click") {
                Click(cell().first, cell().second, Qt::ShiftModifier);
            } else if (verb == "ctrl-click") {
                Click(cell().first, cell().second, Qt::ControlModifier);
            } else if (verb == "key") {
                Key(rest);
            } else if (verb == "filter") {
                Filter(rest);
            } else if (verb == "menu") {
                Menu(rest);
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
            // Each step is painted before the next, as on a screen: repaints do not merge.
            QCoreApplication::processEvents();
        }
    }
    void RecordPaints() {
        Grid().SetOnDrawColumnCell([this](TyornDBGrid& sender, QPainter& canvas, const QRect& rect,
                                          int dataCol, const TColumn& column, TGridDrawState state) {
            painted.insert({form.CdsModel->CurrentRecord(), dataCol});
            form.DBGridDrawColumnCell(sender, canvas, rect, dataCol, column, state);
        });
    }
    QRect GridArea() const { return QRect(form.DBGrid->mapTo(&form, QPoint(0, 0)), form.DBGrid->size()); }
};

} // namespace

class TestGridSelection : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        KivApplication::SetErrorBox([](const QString& message, bool) { QFAIL(qPrintable(message)); });
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("YornSlateGray"), true));
    }

    void copy_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("nothing selected: the current cell") << QStringList{"key Ctrl+C"} << "1\n";
        QTest::newRow("a click selects a header cell")
            << QStringList{"click 0 2", "key Ctrl+C"} << "Gehäuse Ø12\n";
        QTest::newRow("shift-click extends") << QStringList{"click 0 1", "shift-click 2 2", "key Ctrl+C"}
                                             << "PROG\tGehäuse Ø12\nDATE\t15.12.2026\nOPER\tMüller\n";
        QTest::newRow("shift-arrows extend over an empty line and a text block")
            << QStringList{"click 2 1",      "key Shift+Right", "key Shift+Down", "key Shift+Down",
                           "key Shift+Down", "key Shift+Down",  "key Ctrl+C"}
            << "OPER\tMüller\n\t\nTXT\tT1\nFirst remark\tcontinued\n  \tsecond remark\n";
        QTest::newRow("with titles, an empty value")
            << QStringList{"click 7 2", "shift-click 8 4", "key Ctrl+Shift+C"}
            << "FEATNAME\tX\tY\nP1\t1.5\t\nK7\t12.5\t20\n";
        QTest::newRow("a ROWNO click picks the row")
            << QStringList{"click 4 0", "key Ctrl+C"}
            << Line({"5", "TXT", "T1", "", "", "", "", "", "", "", "2"});
        QTest::newRow("shift-click on ROWNO extends by rows")
            << QStringList{"click 10 0", "shift-click 11 0", "key Ctrl+C"}
            << Line({"11", "CIR", "K8", "1", "2", "3"}) + Line({"12", "PLN", "E1", "€1", "2"});
        QTest::newRow("ctrl-click adds a cell; the columns line up")
            << QStringList{"click 7 1", "ctrl-click 9 3", "key Ctrl+C"} << "PT\t\n\t-4\n";
        QTest::newRow("filtered, Ctrl+A, with titles")
            << QStringList{"filter CIR", "key Ctrl+A", "key Ctrl+Shift+C"}
            << AllTitles + Line({"9", "CIR", "K7", "12.5", "20", "30"}) +
                   Line({"11", "CIR", "K8", "1", "2", "3"});
        QTest::newRow("menu: copy with titles")
            << QStringList{"click 11 3", "menu Copy with titles"} << "X\n€1\n";
        QTest::newRow("menu: select all, copy")
            << QStringList{"filter PT", "menu Select all", "menu Copy"}
            << Line({"8", "PT", "P1", "1.5", "", "3"}) + Line({"10", "PT", "P2", "-4", "5", "6"});
    }
    void copy() {
        QFETCH(QStringList, steps);
        QFETCH(QString, clipboard);
        QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
        Window window;
        window.Run(steps);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    // Ctrl+A on a million rows is one range, not a million selected indexes.
    void selectAllIsOneRange() {
        Window window;
        window.Key("Ctrl+A");
        const QItemSelection selection = window.Grid().selectionModel()->selection();
        QCOMPARE(selection.size(), 1);
        QCOMPARE(selection.first().height(), 12);
        QCOMPARE(selection.first().width(), Columns);
    }

    // Without the focus and a selection the grid is exactly the render verb's picture; the frame
    // and the selection show on screen, and two clicks on different cells look different.
    void unfocusedUnselectedGridLooksAsRendered() {
        Window window;
        const QRect area = window.GridArea();
        RenderRequest request;
        request.file = Fixture;
        const QImage rendered = RenderMainWindow(request).copy(area);
        const auto onScreen = [&] { return window.form.grab().toImage().copy(area); };
        QVERIFY(onScreen() != rendered); // the focused grid frames its current cell
        window.Click(8, 3);
        const QImage firstClick = onScreen();
        window.Click(9, 4);
        QVERIFY(onScreen() != firstClick);
        window.Grid().clearSelection();
        window.Grid().clearFocus();
        QTRY_VERIFY(!window.Grid().hasFocus());
        QCOMPARE(onScreen(), rendered);
    }

    // A repaint that touches a header row paints all of that row's visible cells: its running text
    // is one picture across the row. The screen must match a full repaint after each step.
    void headerBandStaysWhole_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("cursor right along line 1")
            << QStringList{"key Ctrl+Home", "key Right", "key Right", "key Right"};
        QTest::newRow("clicks in lines 1 and 3") << QStringList{"click 0 4", "click 2 6", "click 2 3"};
        QTest::newRow("shift-selection in line 1")
            << QStringList{"click 0 2", "key Shift+Right", "key Shift+Right"};
    }
    void headerBandStaysWhole() {
        QFETCH(QStringList, steps);
        Window window;
        // An opaque viewport: Qt repaints only what changed, as on most desktops.
        window.Grid().viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        window.form.resize(1200, 546);
        QCoreApplication::processEvents();
        window.RecordPaints();
        window.Run(steps);
        QTRY_VERIFY(!window.painted.isEmpty());
        QVERIFY(window.painted.contains({0, 1}));
        const int lastVisible = window.Grid().columnAt(window.Grid().viewport()->width() - 1);
        QVERIFY(lastVisible > 8);
        for (int col = 0; col <= lastVisible; ++col)
            QVERIFY2(window.painted.contains({0, col}), qPrintable(QString::number(col)));

        // What the screen holds is what the window's backing store kept from each partial repaint.
        const QRect area = window.GridArea();
        const QImage screen = window.form.screen()->grabWindow(window.form.winId()).toImage().copy(area);
        QCOMPARE(screen.convertToFormat(QImage::Format_RGB32),
                 window.form.grab().toImage().copy(area).convertToFormat(QImage::Format_RGB32));
    }

    // While the thumb is dragged the cursor follows the rows shown (with thumb tracking, the
    // window's setting), so Down moves on from there instead of jumping back.
    void cursorFollowsTheDraggedThumb() {
        Window window(WindowFixture);
        window.form.resize(874, 300); // fewer rows than the file has
        QCoreApplication::processEvents();
        TyornDBGrid& grid = window.Grid();
        QScrollBar* bar = grid.verticalScrollBar();
        QVERIFY(grid.ThumbTracking());
        QVERIFY(bar->maximum() > 0);
        window.Click(0, 2);
        bar->setSliderDown(true);
        bar->setSliderPosition(1);
        QCOMPARE(grid.currentIndex(), window.form.CdsModel->index(1, 2));
        window.Key("Down");
        bar->setSliderDown(false);
        QCOMPARE(grid.currentIndex().row(), 2);
        QCOMPARE(grid.TopRow(), 1);
    }
};

int main(int argc, char** argv) {
    KivApplication app(argc, argv);
    TestGridSelection test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gridselection.moc"
