// The main window: start-up, the open command, the filter box, keys, closing and scroll repaints.
#include "KivMain.h"
#include "LastResortWatch.h"
#include "LoadError.h"
#include "StyleManager.h"
#include "VisualStyleTable.h"

#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <stdexcept>

namespace {

// The report most of these tests open. An open and load of it yields twelve records.
const QString WindowFixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");

// The window with its dialog, about box and settings store replaced by recorders.
class TestForm : public TKivMainForm {
  public:
    // By default the window uses the settings store and loads in the background, which the Open
    // helper waits out.
    explicit TestForm(Options options = {.useSettings = true, .onStep = {}})
        : TKivMainForm(std::move(options)) {}

    // Empty means the user cancelled the dialog. A path stands for the file the user picked.
    std::optional<QString> dialogAnswer;
    int dialogShown = 0;
    int aboutBoxes = 0;
    int saves = 0;
    bool failSave = false;
    // Each cell's shown row is read from the model's current record while the handler runs, since
    // the handler is given no row of its own.
    QSet<QPair<int, int>> painted; // (shown row, data column) of every cell handed to the handler

    // The recorder passes every call on to the window's own drawing, so the cells still paint as
    // they normally would.
    void RecordPaints() {
        DBGrid->SetOnDrawColumnCell([this](TyornDBGrid& sender, QPainter& canvas, const QRect& rect,
                                           int dataCol, const TColumn& column, TGridDrawState state) {
            painted.insert({CdsModel->CurrentRecord(), dataCol});
            DBGridDrawColumnCell(sender, canvas, rect, dataCol, column, state);
        });
    }

  protected:
    // Stands in for the file dialog: counts the call and returns the prepared answer without
    // showing anything.
    std::optional<QString> ExecuteOpenDlg() override {
        ++dialogShown;
        return dialogAnswer;
    }
    void ShowAboutBox() override { ++aboutBoxes; }
    // With failSave set, the save throws after being counted, so the close path meets a failing
    // save.
    void SaveSettings() override {
        ++saves;
        if (failSave) throw std::runtime_error("Fehler beim Setzen der Daten für 'Left'");
    }
};

// Stands in for the desktop's web browser.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    // URLs in the order the desktop services handed them over.
    QList<QUrl> opened;
  public slots:
    // Qt calls this by the method name given to setUrlHandler, so the slot's name and its single
    // QUrl parameter must stay as they are.
    void open(const QUrl& url) { opened << url; }
};

// Opens the file and waits until its load is over.
void Open(TKivMainForm& form, const QString& path) {
    form.OpenFile(path);
    QTRY_VERIFY(!form.Loading());
}

// Activation matters because key clicks and focus checks only reach the widgets of the active
// window.
void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace

class TestKivMain : public QObject {
    Q_OBJECT
    QStringList messages_;

  private slots:
    // Sets the error recorder and the slate style. unknownStyleShowsOneCloseBox calls this again
    // to restore both after replacing the recorder.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        KivApplication::SetErrorBox([this](const QString& message, bool) { messages_ << message; });
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("YornSlateGray"), true));
    }
    void init() { messages_.clear(); }
    // Every failure below is reported at its handler's edge; none travels up through Qt.
    void cleanup() { QCOMPARE(static_cast<LastResortWatch*>(qApp)->failuresAtNotify, 0); }

    // Construction alone runs the six start-up steps in this order. The widths checked afterwards
    // are the ones the SetColumnWidths step sets.
    void startupRunsStepsInOrder() {
        QStringList steps;
        TestForm form({.useSettings = true, .onStep = [&](const char* step) { steps << step; }});
        QCOMPARE(steps, (QStringList{"DecimalSeparator", "RecentFiles", "Trenner", "DefineFields",
                                     "SetColumnWidths", "LoadSettings"}));
        QVERIFY(messages_.isEmpty());
        QCOMPARE(form.DBGrid->ColumnCount(), 28);
        QCOMPARE(form.DBGrid->ColWidths(0), 60);
        QCOMPARE(form.DBGrid->ColWidths(1), 150);
        QCOMPARE(form.DBGrid->ColWidths(2), 175);
        QCOMPARE(form.DBGrid->ColWidths(3), 80);
        QCOMPARE(form.DBGrid->ColWidths(27), 80);
        QVERIFY(form.StatusText().isEmpty());
        QCOMPARE(form.focusWidget(), form.DBGrid);
    }

    // Geometry is taken relative to the top panel. The 50-high bar puts the label 10 from top and
    // bottom, so its bottom is 50 - 10 - 1 = 39, since QRect's bottom is inclusive. The filter box
    // starts 10 past the label.
    void topBarPlacesToolBarLabelAndFilterBox() {
        TestForm form;
        ShowActive(form);
        const auto inBar = [&](QWidget* widget) {
            return QRect(widget->mapTo(form.PnlTop, QPoint(0, 0)), widget->size());
        };
        QCOMPARE(inBar(form.ToolBar), QRect(0, 0, 153, 50));
        QCOMPARE(inBar(form.ToolBtnExit), QRect(0, 0, 50, 50));
        QCOMPARE(inBar(form.ToolBtnOpen), QRect(50, 0, 50, 50));
        const QRect label = inBar(form.Label1);
        QCOMPARE(label.left(), 153 + 5);
        QCOMPARE(label.top(), 10);
        QCOMPARE(label.bottom(), 50 - 10 - 1);
        QCOMPARE(inBar(form.FilterEdit), QRect(label.right() + 1 + 10, 15, 50, 25));
    }

    // The run count is the failing step's place in the order plus one for itself: DecimalSeparator
    // first gives 1, DefineFields fourth gives 4, LoadSettings sixth gives 6.
    void startupFailureSkipsLaterSteps_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("stepsRun");
        QTest::newRow("DecimalSeparator") << "DecimalSeparator" << 1;
        QTest::newRow("DefineFields") << "DefineFields" << 4;
        QTest::newRow("SetColumnWidths") << "SetColumnWidths" << 5;
        QTest::newRow("LoadSettings") << "LoadSettings" << 6;
    }
    void startupFailureSkipsLaterSteps() {
        QFETCH(QString, failing);
        QFETCH(int, stepsRun);
        QStringList steps;
        TestForm form({.useSettings = true, .onStep = [&](const char* step) {
                           steps << step;
                           if (failing == QLatin1String(step))
                               throw std::runtime_error("Ungültiger Datentyp für 'State'");
                       }});
        // A failing step stops the later ones, yet the window is still built. The failure appears
        // once in the error box and the window can be shown.
        QCOMPARE(steps.size(), stepsRun);
        QCOMPARE(messages_, QStringList{"Ungültiger Datentyp für 'State'"});
        if (stepsRun < 5) // SetColumnWidths never ran
            QVERIFY(form.DBGrid->ColWidths(1) != 150);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.isVisible());
    }

    // This test replaces the error recorder with one that also sees the close flag. An unknown
    // name reports once with a close button and leaves the active style as it was.
    void unknownStyleShowsOneCloseBox() {
        QStringList boxes;
        bool closeButton = false;
        KivApplication::SetErrorBox([&](const QString& message, bool close) {
            boxes << message;
            closeButton = close;
        });
        const VisualStyle* before = StyleManager::ActiveStyle();
        QVERIFY(!StyleManager::TrySetStyle(QStringLiteral("Carbon"), true));
        QCOMPARE(boxes, QStringList{"Stil 'Carbon' nicht gefunden"});
        QVERIFY(closeButton);
        QCOMPARE(StyleManager::ActiveStyle(), before);
        // The lowercase name is accepted, so the style lookup ignores case.
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("yornslategray"), false));
        QCOMPARE(StyleManager::ActiveStyle()->Version(), QStringLiteral("1.0"));
        QCOMPARE(StyleManager::GetStyleColor(QStringLiteral("scGrid")), QColor(75, 90, 98));
        QCOMPARE(StyleManager::GetStyleColor(QStringLiteral("scPanel")), QColor(65, 71, 79));
        QCOMPARE(StyleManager::ColorToRGB(0xFF000013), QColor(255, 255, 255)); // inactive caption text
        QCOMPARE(StyleManager::ColorToRGB(0x00625A4B), QColor(75, 90, 98));
        // Restores the test-wide error recorder and style for the tests that follow.
        initTestCase();
    }

    // The window's style and the paint verb's colours come from one table: whatever it says, the
    // window resolves the same.
    void windowStyleIsTheCarriedTable() {
        // The window's colours are compared against the same table the paint code reads, member by
        // member, so the two cannot drift apart unnoticed.
        QVERIFY(StyleManager::TrySetStyle(QString::fromLatin1(StyleManager::DefaultStyleName), false));
        const kiv::VisualStyleTable& table = kiv::YornSlateGray();
        const auto rgb = [](kiv::Color c) { return QColor(kiv::RedOf(c), kiv::GreenOf(c), kiv::BlueOf(c)); };
        for (const auto& [member, color] : table.styleColors)
            QCOMPARE(StyleManager::GetStyleColor(QString::fromLatin1(member.data(), member.size())),
                     rgb(color));
        for (const auto& [index, color] : table.systemColors)
            QCOMPARE(StyleManager::ColorToRGB(0xFF000000u | quint32(index)), rgb(color));
        const kiv::StyleColors paint = table.PaintColors();
        QCOMPARE(rgb(paint.scGrid), StyleManager::GetStyleColor(QStringLiteral("scGrid")));
        QCOMPARE(rgb(paint.scPanel), StyleManager::GetStyleColor(QStringLiteral("scPanel")));
        QCOMPARE(rgb(kiv::ColorToRGB(kiv::clInactiveCaptionText, paint)),
                 StyleManager::ColorToRGB(kiv::clInactiveCaptionText));
    }

    void openCommand_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("missing");
        // A cancel leaves the path empty. A missing file and a folder each give one error and load
        // nothing.
        QTest::newRow("cancel") << true << QString() << false << false;
        QTest::newRow("missing file") << false << QStringLiteral(KIV_FIXTURES "/app/no-such.csv") << false << true;
        QTest::newRow("folder") << false << QStringLiteral(KIV_FIXTURES "/app") << false << false;
        QTest::newRow("file") << false << WindowFixture << true << false;
    }
    void openCommand() {
        QFETCH(bool, cancel);
        QFETCH(QString, path);
        QFETCH(bool, loads);
        QFETCH(bool, missing);
        TestForm form;
        ShowActive(form);
        // Focus starts in the filter box. Any answer other than cancel moves it to the grid; a
        // cancel leaves it where it was.
        form.FilterEdit->setFocus();
        if (!cancel) form.dialogAnswer = path;
        QTest::mouseClick(form.ToolBtnOpen, Qt::LeftButton);
        QCOMPARE(form.dialogShown, 1);
        QTRY_VERIFY(!form.Loading());
        // A missing name is said as the command line says it; a folder is named as what it is.
        const bool folder = QFileInfo(path).isDir() && !cancel;
        // Polled, as the error for a failed open can arrive after the load indicator clears.
        QTRY_COMPARE(messages_.size(), folder || missing ? 1 : 0);
        if (folder) QCOMPARE(messages_[0], QFileInfo(path).absoluteFilePath() + " ist ein Ordner, keine Datei.");
        if (missing) QVERIFY2(messages_[0].startsWith(QStringLiteral("Datei %1 nicht gefunden.").arg(QDir::cleanPath(path))), qPrintable(messages_[0]));
        messages_.clear();
        // After a load the status shows the path, the fixture's 12 records are in, the file is in
        // the recent list and row 0 is current. Otherwise all stay empty and there is no current
        // row.
        QCOMPARE(form.StatusText(), loads ? path : QString());
        QCOMPARE(form.Cds.RecordCount(), loads ? size_t(12) : size_t(0));
        QCOMPARE(form.RecentFiles(), loads ? QStringList{path} : QStringList{});
        QCOMPARE(form.DBGrid->currentIndex().row(), loads ? 0 : -1);
        QCOMPARE(form.focusWidget(), cancel ? static_cast<QWidget*>(form.FilterEdit) : form.DBGrid);
    }

    void unreadableFileKeepsRowsAndRecentFiles() {
        const QString broken = QStringLiteral(KIV_FIXTURES "/utf16-single-byte.csv");
        {
            // Loading on the calling thread lets the load error escape OpenFile as an exception.
            // The rows already loaded stay.
            TestForm onCaller({.useSettings = true, .onStep = {}, .backgroundLoad = false});
            onCaller.OpenFile(WindowFixture);
            QVERIFY_THROWS_EXCEPTION(kiv::LoadError, onCaller.OpenFile(broken));
            QCOMPARE(onCaller.Cds.RecordCount(), size_t(12));
        }
        // In the background the failure reaches the application's error box instead.
        TestForm form;
        Open(form, WindowFixture);
        ShowActive(form);
        form.dialogAnswer = broken;
        QTest::mouseClick(form.ToolBtnOpen, Qt::LeftButton);
        QTRY_COMPARE(messages_.size(), 1);
        QVERIFY(messages_[0].startsWith(QStringLiteral("Keine Zuordnung für Unicode-Zeichen")));
        // The failed load leaves the earlier report's rows, status text and recent list in place.
        QCOMPARE(form.Cds.RecordCount(), size_t(12));
        QCOMPARE(form.StatusText(), WindowFixture); // the report shown, not the one that failed
        QCOMPARE(form.RecentFiles(), QStringList{WindowFixture});
        QVERIFY(form.isVisible());
    }

    void closeFileEmptiesTableAndStatus() {
        TestForm form;
        Open(form, WindowFixture);
        form.CloseFile();
        QCOMPARE(form.Cds.RecordCount(), size_t(0));
        QVERIFY(form.StatusText().isEmpty());
    }

    void filterAppliesOnEnterAndOnLeaving() {
        TestForm form;
        Open(form, WindowFixture);
        ShowActive(form);
        form.FilterEdit->setFocus();
        QSignalSpy returned(form.FilterEdit, &QLineEdit::returnPressed);
        QTest::keyClicks(form.FilterEdit, QStringLiteral("CIR"));
        // Typing alone does not filter. Return applies the filter and still reaches the box's own
        // returnPressed signal.
        QCOMPARE(form.Cds.RecordCount(), size_t(12)); // typing alone filters nothing
        QTest::keyClick(form.FilterEdit, Qt::Key_Return);
        QCOMPARE(returned.size(), 1); // the key went on to the box
        QCOMPARE(form.Cds.RecordCount(), size_t(1));
        QCOMPARE(form.CdsModel->rowCount(), 1);
        QTest::keyClick(form.FilterEdit, Qt::Key_Tab);
        QVERIFY(!form.FilterEdit->hasFocus());
        QCOMPARE(form.CdsModel->rowCount(), 1);
        // The only CIR row in the fixture is ROWNO 10, and it becomes the current row.
        QCOMPARE(form.Cds.Record(0).RowNo(), 10);
        QCOMPARE(form.DBGrid->currentIndex().row(), 0);

        form.FilterEdit->setFocus();
        // The text is set without Return, so the filter is applied only by focus leaving the box.
        // P* shows nine rows.
        form.FilterEdit->setText(QStringLiteral("P*"));
        form.DBGrid->setFocus(); // leaving by a click elsewhere
        QCOMPARE(form.CdsModel->rowCount(), 9);
        QVERIFY(!form.CdsModel->ControlsDisabled());
    }

    // Five modifier sets, each pressed once in the grid and once in the filter box, make ten rows.
    void f1OpensAboutBoxWithAnyModifiers_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("inFilterBox");
        const QList<QPair<const char*, Qt::KeyboardModifiers>> modifiers{
            {"plain", Qt::NoModifier},
            {"Ctrl", Qt::ControlModifier},
            {"Shift", Qt::ShiftModifier},
            {"Alt", Qt::AltModifier},
            {"Ctrl+Shift+Alt", Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier}};
        for (const auto& [name, mods] : modifiers) {
            QTest::addRow("%s in grid", name) << int(mods) << false;
            QTest::addRow("%s in filter box", name) << int(mods) << true;
        }
    }
    void f1OpensAboutBoxWithAnyModifiers() {
        QFETCH(int, modifiers);
        QFETCH(bool, inFilterBox);
        TestForm form;
        ShowActive(form);
        QWidget* target = inFilterBox ? static_cast<QWidget*>(form.FilterEdit) : form.DBGrid;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form.aboutBoxes, 1);
        // F2 with the same modifiers must not open the about box, so only F1 is bound.
        QTest::keyClick(target, Qt::Key_F2, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form.aboutBoxes, 1);
    }

    void logoOpensMakersAddress() {
        UrlRecorder browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        TestForm form;
        ShowActive(form);
        // A right click is ignored. Only the left button opens the address.
        QTest::mouseClick(form.Logo, Qt::RightButton);
        QVERIFY(browser.opened.isEmpty());
        QTest::mouseClick(form.Logo, Qt::LeftButton);
        // The handler is removed before the compare, so a failing check cannot leave it pointing
        // at the destroyed recorder.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.yorn.example/"))});
        QCOMPARE(form.Logo->cursor().shape(), Qt::PointingHandCursor);
    }

    void exitButtonClosesLikeTheFrame_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("exit button") << true;
        QTest::newRow("frame") << false;
    }
    // Both the exit button and a close through the frame save settings exactly once and hide the
    // window.
    void exitButtonClosesLikeTheFrame() {
        QFETCH(bool, byButton);
        TestForm form;
        ShowActive(form);
        if (byButton)
            QTest::mouseClick(form.ToolBtnExit, Qt::LeftButton);
        else
            QVERIFY(form.close());
        QCOMPARE(form.saves, 1);
        QVERIFY(!form.isVisible());
    }

    void failedSaveStillCloses() {
        TestForm form;
        ShowActive(form);
        // The save fails on this close. Its message is reported once and the window closes anyway.
        form.failSave = true;
        QTest::mouseClick(form.ToolBtnExit, Qt::LeftButton);
        QCOMPARE(form.saves, 1);
        QCOMPARE(messages_, QStringList{"Fehler beim Setzen der Daten für 'Left'"});
        // Said once; the window closes all the same.
        QVERIFY(!form.isVisible());
    }

    void sidewaysScrollRepaintsEveryVisibleCell() {
        TestForm form;
        form.RecordPaints();
        // An opaque viewport lets Qt move the pixels on a scroll and repaint only the uncovered strip,
        // as it does on most desktops; without it every scroll repaints the whole viewport anyway.
        form.DBGrid->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        // The size fixes how many rows and columns fit in the viewport for the visible set built
        // below.
        form.resize(600, 500);
        Open(form, WindowFixture);
        ShowActive(form);
        QTRY_VERIFY(!form.painted.isEmpty());
        // Paints from the first showing are dropped, so only cells painted after the sideways
        // scroll count.
        form.painted.clear();
        form.DBGrid->SetLeftCol(3);
        QCOMPARE(form.DBGrid->LeftCol(), 3);

        const TyornDBGrid& grid = *form.DBGrid;
        // A cell counts as visible when its row's top lies within the viewport and its column is
        // shown and overlaps the viewport's width, even partly.
        const int width = grid.viewport()->width(), height = grid.viewport()->height();
        QSet<QPair<int, int>> visible;
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            const int y = grid.rowViewportPosition(row);
            if (y < 0 || y >= height) continue;
            for (int col = 0; col < grid.model()->columnCount(); ++col) {
                const int x = grid.columnViewportPosition(col);
                if (!grid.isColumnHidden(col) && x + grid.columnWidth(col) > 0 && x < width)
                    visible.insert({row, col});
            }
        }
        // Ensures the check covers a real spread of cells rather than passing on a near-empty set.
        QVERIFY(visible.size() > 12);
        // Repaints after the scroll arrive through the event loop, so the check is polled until
        // every visible cell has been handed to the handler.
        QTRY_COMPARE(QSet(form.painted).intersect(visible), visible);
    }
};

int main(int argc, char** argv) {
    // The application object is a LastResortWatch, so cleanup can cast qApp to it and read its
    // count of failures.
    LastResortWatch app(argc, argv);
    TestKivMain test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kivmain.moc"
