// Wide reports in the main window: frozen columns (keys, clicks, selections and copies across the
// separator; the frozen part's pixels while the rest scrolls), the title menu, hidden columns,
// zoom, widths kept in the settings store, Tab inside the grid, big copies, finds that run in
// steps and stop on Escape.
#include "ClipboardCopy.h"
#include "ColumnLayout.h"
#include "FindBar.h"
#include "GridTitles.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "StyleManager.h"
#include "WindowPicture.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <limits>

namespace {

// Nine header lines; a feature named Bore "A"; values out to k2; a text-block line with a tab.
const QString Fixture = QStringLiteral(KIV_FIXTURES "/app/wide.csv");
constexpr int Columns = 28;

// Builds the clipboard text of one copied row: it pads the values with empty strings up to the
// fixture's column count, joins them with tabs and ends the row with a newline. For example,
// Line({"a", "b"}) gives "a\tb", then 26 more tabs (27 in all for 28 fields), then "\n". A list
// longer than Columns is joined as it stands.
QString Line(const QStringList& values) {
    QStringList all = values;
    while (all.size() < Columns)
        all << QString();
    return all.join(u'\t') + u'\n';
}

// The main form with settings on or off, no step callback and no background load. The
// using-declaration makes SaveSettings callable from the tests, which store settings and then open
// a second window that reads them back.
class Form : public TKivMainForm {
  public:
    explicit Form(bool useSettings = false)
        : TKivMainForm(Options{.useSettings = useSettings, .onStep = {}, .backgroundLoad = false}) {}
    using TKivMainForm::SaveSettings;
};

// One test window: a Form with a file opened, shown, active and with the grid focused. Its helpers
// address cells by model row and column and turn step strings into clicks and keys.
struct Window {
    Form form;

    // The file is opened before the window is shown. The window must then become active, because
    // key clicks go to the focused widget. qFatal ends the whole test run, not just the current
    // test, if activation never comes.
    explicit Window(const QString& file = Fixture, bool useSettings = false) : form(useSettings) {
        form.OpenFile(file);
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form)) qFatal("the window did not become active");
        form.DBGrid->setFocus();
    }
    TyornDBGrid& Grid() { return *form.DBGrid; }
    // A point 5 pixels inside the cell's top-left corner, in viewport coordinates, so a click
    // lands inside the cell and not on its border.
    QPoint CellPoint(int row, int col) {
        return Grid().visualRect(form.CdsModel->index(row, col)).topLeft() + QPoint(5, 5);
    }
    // Sent to the viewport, because that is where the item view receives its mouse events.
    void Click(int row, int col, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, modifiers, CellPoint(row, col));
    }
    // Parses text such as "Shift+End" or "Ctrl+C" and sends only the first key combination of the
    // sequence to the grid.
    void Key(const QString& sequence) {
        const QKeyCombination key = QKeySequence::fromString(sequence)[0];
        QTest::keyClick(&Grid(), key.key(), key.keyboardModifiers());
    }
    // Setting the bar to its maximum scrolls the unfrozen part as far right as it can go.
    void ScrollRight() { Grid().horizontalScrollBar()->setValue(Grid().horizontalScrollBar()->maximum()); }
    // Steps such as "freeze 3", "click 9 2", "shift-click 10 4", "key Shift+End", "scroll-right".
    void Run(const QStringList& steps) {
        // Each step's verb is its first word. a and b are the next two words read as ints, and
        // toInt gives 0 when a word is missing. "key" gets the whole rest of the step. QFAIL marks
        // the test failed and returns from Run, so the steps after an unknown one are never run.
        for (const QString& step : steps) {
            const QString verb = step.section(u' ', 0, 0), rest = step.section(u' ', 1);
            const int a = rest.section(u' ', 0, 0).toInt(), b = rest.section(u' ', 1, 1).toInt();
            if (verb == "freeze")
                Grid().SetFrozenColumns(a);
            else if (verb == "click")
                Click(a, b);
            else if (verb == "shift-click")
                Click(a, b, Qt::ShiftModifier);
            else if (verb == "key")
                Key(rest);
            else if (verb == "scroll-right")
                ScrollRight();
            else
                QFAIL(qPrintable("unknown step " + step));
            // Lets queued selection, scroll and repaint work finish before the next step and
            // before the test reads the clipboard or the pixels.
            QCoreApplication::processEvents();
        }
    }
    // Grabs a part of the cell viewport as an image; the tests compare these pixel for pixel.
    QImage Viewport(const QRect& part) { return Grid().viewport()->grab(part).toImage(); }
    // Grabs the title row through the header's own viewport, which is separate from the cells'
    // viewport.
    QImage Titles(const QRect& part) { return Grid().horizontalHeader()->viewport()->grab(part).toImage(); }
};

// Returns the first action whose text matches exactly, or nullptr. Callers that call trigger() on
// the result count on the item being there.
QAction* MenuAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

} // namespace

class TestWideGrid : public QObject {
    Q_OBJECT

  private slots:
    // Any error box the application would show fails the running test, with the box's message as
    // the reason.
    void initTestCase() {
        KivApplication::SetErrorBox([](const QString& message, bool) { QFAIL(qPrintable(message)); });
        // A fixed style, so pixel comparisons and pixel widths come out the same on every run. If
        // the style can't be set, the whole case fails here.
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("YornSlateGray"), true));
    }

    // Emptied before every test, so a copy that put nothing on the clipboard can't pass by
    // matching an earlier test's text.
    void init() { QGuiApplication::clipboard()->clear(); }

    // Each row gives steps for Window::Run and the exact clipboard text that Ctrl+C must leave.
    // Rows and columns in the steps are model numbers.
    void keysAndClicks_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("Left from the first scrolled column into the frozen part")
            << QStringList{"freeze 3", "click 9 3", "key Left", "key Ctrl+C"} << "P1\n";
        QTest::newRow("Home after End: the first column")
            << QStringList{"freeze 3", "click 9 3", "key End", "key Home", "key Ctrl+C"} << "10\n";
        QTest::newRow("End reaches the last column")
            << QStringList{"freeze 3", "click 11 1", "key End", "key Ctrl+C"} << "7\n";
        QTest::newRow("a selection across the separator")
            << QStringList{"freeze 3", "click 10 2", "shift-click 10 4", "key Ctrl+C"}
            << "\"Bore \"\"A\"\"\"\t10\t20\n";
        QTest::newRow("scrolled: a click in the frozen part")
            << QStringList{"freeze 2", "scroll-right", "click 11 1", "key Ctrl+C"} << "PT\n";
        QTest::newRow("scrolled: a frozen cell to a scrolled one")
            << QStringList{"freeze 2", "scroll-right", "click 11 0", "shift-click 12 1", "key Ctrl+C"}
            << "12\tPT\n13\tTXT\n";
        // Clicking the frozen column 0 of row 9 copies the whole row. Line pads its 22 values to
        // 28 fields with empty strings.
        QTest::newRow("scrolled: a row picked on its frozen line number")
            << QStringList{"freeze 1", "scroll-right", "click 9 0", "key Ctrl+C"}
            << Line({"10", "PT", "P1", "1", "2", "3", "",     "", "", "", "",
                     "",   "",   "",   "",  "",  "",  "TOLA", "", "", "", "5.5"});
        // Column 1 through Shift+End selects columns 1 to 27. Line starts with an empty field, so
        // its text starts with a tab, and mid(1) removes that tab to leave the 27 fields.
        QTest::newRow("from the frozen part to the end of the row")
            << QStringList{"freeze 3", "scroll-right", "click 10 1", "key Shift+End", "key Ctrl+C"}
            << Line({"",    "CIR", "\"Bore \"\"A\"\"\"",
                     "10",  "20",  "30",
                     "",    "",    "",
                     "",    "",    "",
                     "",    "",    "",
                     "",    "",    "TOLB",
                     "",    "",    "",
                     "12.5"})
                   .mid(1);
        QTest::newRow("Tab moves on to the next cell")
            << QStringList{"freeze 3", "click 9 2", "key Tab", "key Ctrl+C"} << "1\n";
        QTest::newRow("Shift+Tab back into the frozen part")
            << QStringList{"freeze 3", "click 9 3", "key Shift+Tab", "key Ctrl+C"} << "P1\n";
        // The tab inside the value would otherwise split it into two columns of the copied text,
        // so the whole value is put in quotes.
        QTest::newRow("a value holding a tab is quoted")
            << QStringList{"freeze 1", "click 13 1", "key Ctrl+C"} << "\"see\tthere\"\n";
        QTest::newRow("no frozen columns: as before")
            << QStringList{"click 10 2", "shift-click 10 3", "key Ctrl+C"} << "\"Bore \"\"A\"\"\"\t10\n";
    }
    // After the steps the clipboard must match exactly. Then, if the current cell sits in a
    // scrolled column, its rectangle must start at or right of the frozen width.
    void keysAndClicks() {
        QFETCH(QStringList, steps);
        QFETCH(QString, clipboard);
        Window window;
        window.Run(steps);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        // The cursor is never under the frozen part.
        const QModelIndex current = window.Grid().currentIndex();
        if (current.column() >= window.Grid().FrozenColumns())
            QVERIFY(window.Grid().visualRect(current).left() >= window.Grid().FrozenWidth());
    }

    // The frozen part's cells and titles keep every pixel while the rest scrolls right.
    void frozenPartStaysPut() {
        Window window;
        // The current cell is placed in a frozen column first, so its highlight is part of both
        // the before and after pictures of the frozen part.
        window.Click(10, 2);
        window.Grid().SetFrozenColumns(3);
        QCoreApplication::processEvents();
        const int frozenWidth = window.Grid().FrozenWidth();
        // The sum of the three frozen columns' widths plus 3 pixels. The render test below uses
        // the same sum.
        QCOMPARE(frozenWidth, 60 + 150 + 175 + 3);
        const QRect frozen(0, 0, frozenWidth, window.Grid().viewport()->height());
        const QRect rest(frozenWidth, 0, window.Grid().viewport()->width() - frozenWidth, frozen.height());
        const QRect frozenTitles(0, 0, frozenWidth, window.Grid().horizontalHeader()->height());
        const QImage before = window.Viewport(frozen), titlesBefore = window.Titles(frozenTitles);
        const QImage restBefore = window.Viewport(rest);
        window.ScrollRight();
        QCoreApplication::processEvents();
        // A left column past 3 shows the scroll really happened, so the equal pictures that follow
        // are not just an unchanged view.
        QVERIFY(window.Grid().LeftCol() > 3);
        QCOMPARE(window.Viewport(frozen), before);
        QCOMPARE(window.Titles(frozenTitles), titlesBefore);
        // The unfrozen part must change, so the scroll drew something.
        QVERIFY(window.Viewport(rest) != restBefore);
        // Home brings the scrolled part back to its start.
        window.Key(QStringLiteral("Home"));
        // Home makes column 3, the first unfrozen column, the left column again, and the unfrozen
        // part's pixels come back exactly as they were.
        QCOMPARE(window.Grid().LeftCol(), 3);
        QCOMPARE(window.Viewport(rest), restBefore);
    }

    // Without frozen columns the picture is what it was; freezing and unfreezing leaves none.
    void unfrozenLooksAsBefore() {
        Window window;
        // The plain picture is taken before anything is frozen. Freezing, scrolling and unfreezing
        // must then return both the left column and every pixel.
        const QImage plain = window.Viewport(window.Grid().viewport()->rect());
        window.Grid().SetFrozenColumns(2);
        window.ScrollRight();
        window.Grid().SetFrozenColumns(0);
        QCoreApplication::processEvents();
        QCOMPARE(window.Grid().LeftCol(), 0);
        QCOMPARE(window.Viewport(window.Grid().viewport()->rect()), plain);
    }

    // The render verb's picture shows the frozen columns as the window does.
    void renderedFrozen() {
        // Renders the window to an image without showing it, for a given frozen-column count and
        // left column.
        const auto render = [](int frozen, int leftCol) {
            RenderRequest request;
            request.file = Fixture;
            request.frozenColumns = frozen;
            request.leftCol = leftCol;
            return RenderMainWindow(request);
        };
        const QImage start = render(3, 0), scrolled = render(3, 12), plain = render(0, 12);
        // Above the grid's scroll bar, whose thumb moves.
        const QRect frozenStrip(0, 0, 20 + 60 + 150 + 175 + 3, start.height() - 80);
        QCOMPARE(scrolled.copy(frozenStrip), start.copy(frozenStrip));
        // With nothing frozen, the scrolled picture differs in the strip, so the equality above
        // can't hold just because the strip never changes.
        QVERIFY(plain.copy(frozenStrip) != start.copy(frozenStrip));
        QVERIFY(scrolled != start);
    }

    void titleMenu() {
        Window window;
        // The menu for column 2 offers no "Unfreeze" while nothing is frozen. Freezing "up to
        // here" includes that column, so 3 columns end up frozen.
        QMenu* menu = window.form.Columns->TitleMenu(2);
        QVERIFY(!MenuAction(menu, QStringLiteral("Unfreeze columns")));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Freeze columns up to here"));
        MenuAction(menu, QStringLiteral("Freeze columns up to here"))->trigger();
        QCOMPARE(window.Grid().FrozenColumns(), 3);
        menu = window.form.Columns->TitleMenu(5);
        MenuAction(menu, QStringLiteral("Hide column"))->trigger();
        QVERIFY(window.Grid().isColumnHidden(5));
        menu = window.form.Columns->TitleMenu(0);
        // Column 5 is hidden at this point, which is why "Show all columns" must be enabled.
        QVERIFY(MenuAction(menu, QStringLiteral("Show all columns"))->isEnabled());
        MenuAction(menu, QStringLiteral("Unfreeze columns"))->trigger();
        QCOMPARE(window.Grid().FrozenColumns(), 0);
        MenuAction(menu, QStringLiteral("Show all columns"))->trigger();
        QVERIFY(!window.Grid().isColumnHidden(5));
        // The menu opens on a title, the frozen ones included.
        window.Grid().SetFrozenColumns(3);
        window.ScrollRight();
        QHeaderView* titles = window.Grid().horizontalHeader();
        // x = 70 lies past column 0's 60 pixels, so inside column 1, which is frozen. The menu
        // must act on that frozen title even though the header is scrolled.
        emit titles->customContextMenuRequested(QPoint(70, 5));
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QMenu* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The popup is hidden before its action is triggered, so no popup is left open when the
        // test ends.
        shown->hide();
        MenuAction(shown, QStringLiteral("Hide column"))->trigger();
        QVERIFY(window.Grid().isColumnHidden(1));
    }

    // A hidden column is skipped by the keys and painted by no one; copies leave it out.
    void hiddenColumns() {
        // With column 3 hidden, Right from column 2 lands on column 4. A copy of columns 2 to 4 of
        // row 9 leaves out its value "1" and keeps "P1" and "2".
        Window window;
        window.form.Columns->HideColumn(3);
        window.Run({"click 9 2", "key Right", "key Ctrl+C"});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2\n"));
        window.Run({"click 9 2", "shift-click 9 4", "key Ctrl+C"});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("P1\t2\n"));
    }

    // The columns the grid shows, by number.
    static QList<int> ShownColumns(Window& window) {
        // Model column numbers in ascending order, for every one of the 28 columns the grid does
        // not hide.
        QList<int> shown;
        for (int col = 0; col < Columns; ++col)
            if (!window.Grid().isColumnHidden(col)) shown << col;
        return shown;
    }
    // Return applies the text. The check then reads the filter back from the data set as a
    // std::string.
    static void Filter(Window& window, const QString& text) {
        window.form.FilterEdit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), window.form.FilterEdit);
        window.form.FilterEdit->setText(text);
        QTest::keyClick(window.form.FilterEdit, Qt::Key_Return);
        QCOMPARE(window.form.Cds.Filter(), text.toStdString());
    }

    // Empty columns go and come back with the filter and the file; the user's hides are kept apart
    // from them.
    void hideEmptyColumns() {
        Window window;
        ColumnLayout& columns = *window.form.Columns;
        // The columns that hold a value in some row of the fixture. With the toggle on, only these
        // are shown.
        const QList<int> filled{0, 1, 2, 3, 4, 5, 10, 17, 21, 27};
        QMenu* menu = columns.TitleMenu(4);
        QAction* toggle = MenuAction(menu, QStringLiteral("Hide empty columns"));
        QVERIFY(toggle && toggle->isCheckable() && !toggle->isChecked());
        toggle->trigger();
        QVERIFY(columns.HidesEmptyColumns());
        QCOMPARE(ShownColumns(window), filled);
        // A menu built afresh shows the toggle checked, so the check follows the layout's state.
        QVERIFY(MenuAction(columns.TitleMenu(4), QStringLiteral("Hide empty columns"))->isChecked());

        Filter(window, QStringLiteral("CIR"));
        QCOMPARE(ShownColumns(window), (QList<int>{0, 1, 2, 3, 4, 5, 17, 21}));
        Filter(window, QStringLiteral("TXT"));
        QCOMPARE(ShownColumns(window), (QList<int>{0, 1, 2, 10}));
        // Nothing shown: nothing to judge the columns by, so none is hidden for being empty.
        Filter(window, QStringLiteral("CYL"));
        QCOMPARE(ShownColumns(window).size(), Columns);
        Filter(window, QString());
        QCOMPARE(ShownColumns(window), filled);

        // A column the user hid stays hidden under any filter; "Show all columns" brings it back
        // and leaves the empty ones hidden.
        window.Grid().MoveCursorTo(window.form.CdsModel->index(10, 21));
        columns.HideColumn(21);
        QCOMPARE(window.Grid().currentIndex().column(), 0);
        Filter(window, QStringLiteral("PT"));
        // Column 21 stays hidden under the new filter because the user hid it, even though a PT
        // row has a value there.
        QCOMPARE(ShownColumns(window), (QList<int>{0, 1, 2, 3, 4, 5, 17, 27}));
        MenuAction(columns.TitleMenu(0), QStringLiteral("Show all columns"))->trigger();
        QCOMPARE(ShownColumns(window), (QList<int>{0, 1, 2, 3, 4, 5, 17, 21, 27}));
        // Opening the same file again keeps both the user's choices and the empty-column hiding.
        window.form.OpenFile(Fixture); // a reload follows too
        QCOMPARE(ShownColumns(window), (QList<int>{0, 1, 2, 3, 4, 5, 17, 21, 27}));

        // Turning the toggle off brings back every empty column, but column 3 stays hidden because
        // the user hid it.
        columns.HideColumn(3);
        MenuAction(columns.TitleMenu(0), QStringLiteral("Hide empty columns"))->trigger();
        QVERIFY(!columns.HidesEmptyColumns());
        QCOMPARE(ShownColumns(window).size(), Columns - 1);
        QVERIFY(window.Grid().isColumnHidden(3));
    }

    // The application's QSettings store is cleared first, so values from earlier runs can't reach
    // this test. Each window lives in its own block, so it is gone before the next one reads.
    void hideEmptyColumnsKept() {
        {
            QSettings stored(QStringLiteral("Yorn"), QStringLiteral("KivViewer"));
            stored.clear();
        }
        {
            Window window(Fixture, true);
            window.form.Columns->HideColumn(2);
            window.form.Columns->SetHideEmptyColumns(true);
            window.form.SaveSettings();
        }
        {
            // Only what the user hid is stored as hidden; the empty columns are found again.
            QSettings stored(QStringLiteral("Yorn"), QStringLiteral("KivViewer"));
            // The user-hidden column is stored by its title, "FEATNAME" for column 2, not by its
            // number. The empty columns are not stored at all.
            QCOMPARE(stored.value(QStringLiteral("Grid/HiddenColumns")).toString(),
                     QStringLiteral("FEATNAME"));
        }
        Window window(Fixture, true);
        QVERIFY(window.form.Columns->HidesEmptyColumns());
        // The filled columns without column 2: the user's hide and the empty-column hiding are
        // both back after the restart.
        QCOMPARE(ShownColumns(window), (QList<int>{0, 1, 3, 4, 5, 10, 17, 21, 27}));
        window.form.Columns->SetHideEmptyColumns(false);
        window.form.SaveSettings();
        Window again(Fixture, true);
        QVERIFY(!again.form.Columns->HidesEmptyColumns());
        QCOMPARE(ShownColumns(again).size(), Columns - 1);
    }

    // The title row is as high as the window's font makes it, also after the grid has moved to
    // another parent (a style sheet puts back the font a widget first had), and it zooms with the
    // cells.
    void titleRowHeight() {
        Window window;
        QHeaderView& titles = *window.Grid().horizontalHeader();
        // A bare header with the same model and the form font gives the height the title row must
        // have.
        QHeaderView probe(Qt::Horizontal);
        probe.setModel(window.form.CdsModel);
        probe.setFont(TKivMainForm::FormFont());
        const int designHeight = probe.sizeHint().height();
        QCOMPARE(titles.font().pixelSize(), TKivMainForm::FormFont().pixelSize());
        QCOMPARE(titles.height(), designHeight);

        auto* holder = new QWidget(window.form.centralWidget());
        // Moves the grid under a new parent. The header must keep both its font size and its
        // height hint.
        window.Grid().setParent(holder);
        QCOMPARE(titles.font().pixelSize(), TKivMainForm::FormFont().pixelSize());
        QCOMPARE(titles.sizeHint().height(), designHeight);

        window.form.Columns->SetZoom(ColumnLayout::MinZoom);
        // At the smallest zoom the pixel size is halved and rounded up: a 13-pixel font gives (13
        // + 1) / 2 = 7.
        QCOMPARE(titles.font().pixelSize(), (TKivMainForm::FormFont().pixelSize() + 1) / 2);
        QTRY_VERIFY(titles.height() < designHeight);
        // Drawn in that font whatever font the viewport was left with.
        const QImage zoomed = titles.grab().toImage();
        // A 20-pixel font is put on the viewport, yet the grab stays the same, so the titles are
        // drawn with the header's own font.
        QFont stray = titles.font();
        stray.setPixelSize(20);
        titles.viewport()->setFont(stray);
        QCOMPARE(titles.grab().toImage(), zoomed);
        window.form.Columns->SetZoom(100);
        QCOMPARE(titles.font().pixelSize(), TKivMainForm::FormFont().pixelSize());
    }

    // The status bar names the zoom while it is not 100 %.
    void zoomNote() {
        Window window;
        // Found by its object name among the status bar's children.
        const auto* note = window.form.statusBar()->findChild<QLabel*>(QStringLiteral("ZoomNote"));
        QVERIFY(note && note->isHidden());
        window.form.Columns->SetZoom(ColumnLayout::MinZoom);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Zoom 50%"));
        window.form.Columns->SetZoom(120);
        QCOMPARE(note->text(), QStringLiteral("Zoom 120%"));
        window.form.Columns->SetZoom(100);
        QVERIFY(note->isHidden());
    }

    // A title too long for its column ends in an ellipsis and shows whole in a tooltip; at every
    // zoom no title runs past its column.
    void longTitles_data() {
        QTest::addColumn<int>("zoom");
        QTest::newRow("100 %") << 100;
        QTest::newRow("50 %") << ColumnLayout::MinZoom;
        QTest::newRow("200 %") << 200;
    }
    void longTitles() {
        QFETCH(int, zoom);
        Window window;
        // The grid's horizontal header is a TitleHeader, which provides ShownTitle.
        auto& titles = static_cast<TitleHeader&>(*window.Grid().horizontalHeader());
        constexpr int flange = 23, type = 1;
        // A 40-pixel base width for column 23 is too narrow for its title, so the shown title must
        // end in U+2026.
        window.form.Columns->SetBaseWidth(flange, 40);
        window.form.Columns->SetZoom(zoom);
        QVERIFY2(titles.ShownTitle(flange).endsWith(QChar(0x2026)), qPrintable(titles.ShownTitle(flange)));
        QCOMPARE(titles.ShownTitle(type), QStringLiteral("TYPE"));
        // At each of the three zooms, every shown title's text must be narrower than its section.
        for (int col = 0; col < Columns; ++col)
            QVERIFY2(titles.fontMetrics().horizontalAdvance(titles.ShownTitle(col)) < titles.sectionSize(col),
                     qPrintable(titles.ShownTitle(col)));

        // Scrolls column 23 into view, so its section has a position in the viewport to aim the
        // tooltip at.
        window.Grid().SetLeftCol(flange);
        // Sends a tooltip help event to the centre of the column's title, in both viewport and
        // global coordinates.
        const auto tipAt = [&](int col) {
            const QPoint at(titles.sectionViewportPosition(col) + titles.sectionSize(col) / 2, titles.height() / 2);
            QHelpEvent help(QEvent::ToolTip, at, titles.viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(titles.viewport(), &help);
        };
        tipAt(flange);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("FLANGERADIUS"));
        // Column 25's title fits, so no tooltip is shown. QTRY waits for the earlier tip to close.
        tipAt(flange + 2); // i2 fits
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void zoom() {
        Window window;
        ColumnLayout& columns = *window.form.Columns;
        const int rowHeight = window.Grid().DefaultRowHeight();
        const int pixels = QFontInfo(window.Grid().font()).pixelSize();
        // Ctrl+Plus adds 10, giving 110. Two Ctrl+Minus take it to 90, and Ctrl+0 puts it back to
        // 100.
        QTest::keyClick(&window.Grid(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(columns.Zoom(), 110);
        QTest::keyClick(&window.Grid(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(&window.Grid(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(columns.Zoom(), 90);
        QTest::keyClick(&window.Grid(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(columns.Zoom(), 100);
        // An angle delta of 240 is two wheel notches of 120, so Ctrl+wheel adds 2 × 10 and gives
        // 120.
        QWheelEvent wheel(QPointF(50, 50), window.Grid().viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, 240), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.Grid().viewport(), &wheel);
        QCOMPARE(columns.Zoom(), 120);
        // 1000 is clamped to MaxZoom, 300. Row height triples, the font comes within a pixel of
        // triple, and column 1's 150-pixel base width becomes 450.
        columns.SetZoom(1000);
        QCOMPARE(columns.Zoom(), ColumnLayout::MaxZoom);
        QCOMPARE(window.Grid().DefaultRowHeight(), rowHeight * 3);
        QVERIFY(std::abs(QFontInfo(window.Grid().font()).pixelSize() - 3 * pixels) <= 1);
        QCOMPARE(window.Grid().ColWidths(1), 450);
        // 10 is clamped to MinZoom, and the row height becomes half of the 100% height, rounded
        // down.
        columns.SetZoom(10);
        QCOMPARE(columns.Zoom(), ColumnLayout::MinZoom);
        QCOMPARE(window.Grid().DefaultRowHeight(), rowHeight / 2);
    }

    // The rows a report may have are those the grid reaches at its largest zoom, whatever the zoom
    // when it was opened: zooming in later never runs the rows past the pixel range.
    void rowLimitHoldsAtEveryZoom_data() {
        QTest::addColumn<int>("zoom");
        QTest::newRow("50 %") << ColumnLayout::MinZoom;
        QTest::newRow("100 %") << 100;
        QTest::newRow("300 %") << ColumnLayout::MaxZoom;
    }
    void rowLimitHoldsAtEveryZoom() {
        QFETCH(int, zoom);
        Window window;
        // The zoom is set before the file is opened, so the row limit is taken at that zoom and
        // then checked at the largest one.
        window.form.Columns->SetZoom(zoom);
        window.form.OpenFile(Fixture);
        const uint64_t limit = window.form.Session().RowLimit();
        window.form.Columns->SetZoom(ColumnLayout::MaxZoom);
        // Every row's pixels, its line included, within an int at the largest zoom, and not one less.
        QCOMPARE(limit, uint64_t(std::numeric_limits<int>::max() / window.Grid().verticalHeader()->defaultSectionSize()));
    }

    void settingsRoundTrip() {
        {
            QSettings stored(QStringLiteral("Yorn"), QStringLiteral("KivViewer"));
            stored.clear();
        }
        int dragged = 0;
        {
            Window window(Fixture, true);
            ColumnLayout& columns = *window.form.Columns;
            // Freezing through column 2 gives 3 frozen columns after the restart.
            columns.FreezeThrough(2);
            columns.HideColumn(5);
            columns.HideColumn(17);
            columns.SetBaseWidth(4, 123);
            // A drag of column 3's right border by 10 pixels.
            QHeaderView* titles = window.Grid().horizontalHeader();
            // The last pixel of column 3's title. Press, two moves and release drag that border 10
            // pixels to the right.
            const int border = titles->sectionViewportPosition(3) + titles->sectionSize(3) - 1;
            QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, QPoint(border, 5));
            QTest::mouseMove(titles->viewport(), QPoint(border + 5, 5));
            QTest::mouseMove(titles->viewport(), QPoint(border + 10, 5));
            QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, QPoint(border + 10, 5));
            dragged = columns.BaseWidth(3);
            // The drag must have widened column 3's base width past 80. At 100% zoom the grid
            // shows exactly that base width.
            QVERIFY(dragged > 80);
            QCOMPARE(window.Grid().ColWidths(3), dragged);
            columns.SetZoom(150);
            // Saved while this window still exists; the block then ends it before the second
            // window reads the store.
            window.form.SaveSettings();
        }
        Window window(Fixture, true);
        ColumnLayout& columns = *window.form.Columns;
        QCOMPARE(window.Grid().FrozenColumns(), 3);
        QVERIFY(window.Grid().isColumnHidden(5));
        QVERIFY(window.Grid().isColumnHidden(17));
        QVERIFY(!window.Grid().isColumnHidden(4));
        QCOMPARE(columns.BaseWidth(4), 123);
        QCOMPARE(columns.BaseWidth(3), dragged);
        QCOMPARE(columns.Zoom(), 150);
        // At 150%, 123 × 1.5 = 184.5, which lround rounds to 185. Column 3 is rounded the same way
        // just below.
        QCOMPARE(window.Grid().ColWidths(4), 185);
        QCOMPARE(window.Grid().ColWidths(3), int(std::lround(dragged * 1.5)));
        // Column 6 was not touched, so its 120 pixels at 150% come from its unchanged base width.
        QCOMPARE(window.Grid().ColWidths(6), 120);
    }

    void fitWidth() {
        Window window;
        window.form.Columns->FitColumn(2);
        const int width = window.form.Columns->BaseWidth(2);
        // The widest of the title and the values; the header lines run across their rows and do
        // not count ("Wide report").
        const QFontMetrics metrics(window.Grid().font());
        // A fitted column is as wide as the wider of its title and its values, plus 6 pixels.
        QCOMPARE(width, std::max(metrics.horizontalAdvance(QStringLiteral("FEATNAME")),
                                 metrics.horizontalAdvance(QStringLiteral("Bore \"A\""))) +
                            6);
        window.form.Columns->FitColumn(1);
        // The value holding a tab is measured with the tab in place, plus the same 6 pixels.
        QCOMPARE(window.form.Columns->BaseWidth(1),
                 metrics.horizontalAdvance(QStringLiteral("see\tthere")) + 6);
    }

    void tabStaysInTheGridCtrlTabLeaves() {
        Window window;
        window.Click(9, 1);
        window.Key(QStringLiteral("Tab"));
        QCOMPARE(window.Grid().currentIndex().column(), 2);
        QVERIFY(window.Grid().hasFocus());
        window.Key(QStringLiteral("Shift+Tab"));
        QCOMPARE(window.Grid().currentIndex().column(), 1);
        QVERIFY(window.Grid().hasFocus());
        // Ctrl+Shift+Backtab leaves the grid and moves focus to the filter box. Plain Tab and
        // Shift+Tab above only moved between cells.
        QTest::keyClick(&window.Grid(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), window.form.FilterEdit);
        window.Grid().setFocus();
        QTest::keyClick(&window.Grid(), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_VERIFY(QApplication::focusWidget() != &window.Grid());
    }

    // A find that takes long shows how far it is and stops on Escape; the cursor stays.
    void findRunsInStepsAndStops() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int line = 1; line <= 3000; ++line)
            file.write(line == 2500 ? "PT,needle,1\n" : "PT,plain,1\n");
        file.close();
        Window window(path);
        window.Click(0, 1);
        ReportFindBar& bar = *window.form.FindBar;
        // One row per step and progress shown at once, so the find is still running right after
        // FindNext returns.
        bar.SetPace({.rowsPerStep = 1, .sliceMs = 0, .progressAfterMs = 0});
        bar.Open();
        bar.TextBox->setText(QStringLiteral("nothere"));
        bar.FindNext();
        QVERIFY(bar.Searching());
        QVERIFY(bar.Note().startsWith(QStringLiteral("Searching... ")));
        QVERIFY(bar.Note().endsWith(QStringLiteral(" %")));
        // Escape in the text box stops the find. The bar stays open and the cursor stays on row 0.
        QTest::keyClick(bar.TextBox, Qt::Key_Escape);
        QVERIFY(!bar.Searching());
        QCOMPARE(bar.Note(), QStringLiteral("Search stopped"));
        QVERIFY(bar.isVisible());
        QCOMPARE(window.Grid().currentIndex().row(), 0);
        // Run to its end in steps, it finds what the find in one go finds.
        bar.SetPace({.rowsPerStep = 97, .sliceMs = 0, .progressAfterMs = 0});
        bar.TextBox->setText(QStringLiteral("NEEDLE"));
        bar.FindNext();
        QTRY_VERIFY(!bar.Searching());
        QCOMPARE(window.Grid().currentIndex().row(), 2499);
        QCOMPARE(window.Grid().currentIndex().column(), 2);
        // New rows end a running find.
        bar.SetPace({.rowsPerStep = 1, .sliceMs = 0, .progressAfterMs = 0});
        bar.TextBox->setText(QStringLiteral("nothere"));
        bar.FindNext();
        QVERIFY(bar.Searching());
        // Opening a file while a find runs must end that find at once.
        window.form.OpenFile(Fixture);
        QVERIFY(!bar.Searching());
    }

    // Big copies ask first, run aside and can be refused or cancelled.
    void bigCopies() {
        Window window;
        ClipboardCopy& copier = window.Grid().Copier();
        // An ask threshold of 0 means any copy of at least one byte asks first. The hooks record
        // the asked byte counts and the refusal messages, and return the test's answer.
        copier.AskAboveBytes = 0;
        QList<quint64> asked;
        bool answer = false;
        copier.Confirm = [&](uint64_t bytes) {
            asked << bytes;
            return answer;
        };
        QStringList refused;
        copier.Refuse = [&](const QString& message) { refused << message; };
        window.Grid().selectAll();
        // The answer is no: one ask, no copy running and nothing on the clipboard.
        window.Key(QStringLiteral("Ctrl+C"));
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.front() > 0);
        QVERIFY(!copier.Running());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());

        answer = true;
        window.Key(QStringLiteral("Ctrl+C"));
        QTRY_VERIFY(!copier.Running());
        // The expected text is the model's own text for the selected blocks. It must match both
        // the clipboard text and the raw text/plain bytes.
        const std::string expected =
            window.form.CdsModel->SelectionText(window.Grid().SelectedBlocks(), false);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(expected));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
                 QByteArray::fromStdString(expected));

        QGuiApplication::clipboard()->clear();
        window.Key(QStringLiteral("Ctrl+C"));
        // Cancelled right after it starts, before any events run, so nothing must reach the
        // clipboard even after the event loop runs.
        copier.Cancel();
        QVERIFY(!copier.Running());
        QCoreApplication::processEvents();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());

        // Reported free memory of only 100 bytes makes the copy be refused. It is refused without
        // asking: the three asks all come from the three copies before.
        copier.AvailableMemory = [] { return uint64_t(100); };
        window.Key(QStringLiteral("Ctrl+C"));
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused.front().startsWith(QStringLiteral("Die Auswahl ist zu groß")));
        QCOMPARE(asked.size(), 3);
    }
};

// Creates the application object and runs every private slot as a test. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWideGrid)
#include "tst_widegrid.moc"
