#pragma once

#include "CellPainter.h"
#include "GridPlace.h"
#include "LoadError.h"
#include "MeasurementTable.h"
#include "MeasurementTableModel.h"
#include "RepaintContext.h"
#include "ReportSession.h"
#include "YornDBControls.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class GoToLineCommand;
class FadingNote;
class FilterTypeList;
class FileDropOpener;
class ColumnLayout;
class GridSessionLink;
class LoadStatus;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolBar;
class QToolButton;
class ReportFindBar;
class ConditionBar;
class RowCountPanel;
class CompareCommands;
class ExportCommands;
class SidePanes;
class RecentFilesMenu;
struct RenderRequest;
QImage RenderMainWindow(const RenderRequest& request);

// The viewer's single window: a dark top bar with the exit and open buttons, the element-type
// filter and the maker's logo; the measurement grid; a one-panel status bar with the file's path.
class TKivMainForm : public QMainWindow {
    Q_OBJECT
  public:
    // Called with the name of each start-up step before it runs ("DecimalSeparator", "RecentFiles",
    // "Trenner", "DefineFields", "SetColumnWidths", "LoadSettings"). An exception it throws fails that
    // step, as a failure of the step itself would.
    using StepObserver = std::function<void(const char* step)>;
    struct Options {
        // Off for pictures made without a user session (the render verb, tests): the window keeps
        // its design placement and writes nothing on closing.
        bool useSettings = true;
        StepObserver onStep;
        // Off where the caller needs the rows at once (the render verb): OpenFile then loads on
        // the calling thread and raises its failures.
        bool backgroundLoad = true;
    };

    explicit TKivMainForm(Options options);
    TKivMainForm() : TKivMainForm(Options{}) {}
    ~TKivMainForm() override;

    // Loads the file into the table, replacing its rows. An empty path or one that names no file
    // changes nothing. The load runs in the background (see Options::backgroundLoad): the rows
    // change when it is done, and a file that cannot be read goes to the application's error
    // report. On the calling thread a failure raises kiv::LoadError. The rows stay as they were.
    void OpenFile(const QString& AFileName);
    // The same, saying so in a box when the file is missing (the command line's file).
    void OpenFileSayingIfMissing(const QString& fileName);
    // Empties the table and the status text.
    void CloseFile();

    QString StatusText() const;
    const QStringList& RecentFiles() const { return FRecentFiles; }

    // The window's components.
    QFrame* PnlTop = nullptr;
    QLabel* Logo = nullptr;
    QFrame* PnlToolBar = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolButton* ToolBtnExit = nullptr;
    QToolButton* ToolBtnOpen = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* FilterEdit = nullptr;
    TyornDBGrid* DBGrid = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel = nullptr;  // the status bar's one text panel
    QFileDialog* OpenDlg = nullptr; // made on first use: start-up needs no file dialog
    // The open report, which the window presents. Declared before everything that points at its
    // table; the destructor removes the window's children (model, grid) before it goes.
    std::unique_ptr<ReportSession> session_;
    const kiv::MeasurementTable& Cds; // the session's table, as the grid shows it
    MeasurementTableModel* CdsModel = nullptr; // the grid's view of Cds, with its notifications
    DataSource* DataSrc = nullptr;
    QList<QIcon> ImageList32;
    // Working in a report by keyboard: the find bar, go to line, the row counts panel.
    ReportFindBar* FindBar = nullptr;
    // Showing only the rows where a condition holds (Ctrl+Shift+L).
    ConditionBar* Conditions = nullptr;
    GoToLineCommand* GoToLine = nullptr;
    RowCountPanel* RowCounts = nullptr;
    // Handing the report on: export (Ctrl+E) and print (Ctrl+P).
    ExportCommands* Exports = nullptr;
    // A second report to compare with (Ctrl+D).
    CompareCommands* Compare = nullptr;
    // The grid's frozen, hidden and sized columns and its zoom, with the title menu.
    ColumnLayout* Columns = nullptr;
    // The views beside the grid (the plot, the part view): their docks, toggles and settings.
    SidePanes* Panes = nullptr;
    // More ways to open a report: files dropped on the window, the open button's recent files.
    FileDropOpener* FileDrop = nullptr;
    RecentFilesMenu* RecentMenu = nullptr;
    // The filter box's list of the element types present.
    FilterTypeList* TypeList = nullptr;
    // Status notes that go by themselves.
    FadingNote* Notes = nullptr;

    // The window's font, which the grid writes its cells in.
    static QFont FormFont();

    static constexpr int DesignClientWidth = 874;
    static constexpr int DesignClientHeight = 546;
    // Where a click on the logo leads.
    static constexpr const char* MakerWebAddress = "https://www.yorn.example/";

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The open dialog, shown modally over the window: the chosen path, or nullopt when cancelled.
    virtual std::optional<QString> ExecuteOpenDlg();
    // Settings and about box (they work on this window and FRecentFiles).
    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual void ShowAboutBox();
    void AddRecentFile(const QString& fileName);

    // Event handlers.
    void FormCreate();
    void FormClose();
    void FormKeyDown(QKeyEvent* event);
    void LogoClick();
    void ToolBtnExitClick();
    void ToolBtnOpenClick();
    void FilterEditKeyPress(QKeyEvent* event);
    void FilterEditExit();
    void DBGridTopLeftChanged();
    void DBGridDrawColumnCell(TyornDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol,
                              const TColumn& column, TGridDrawState state);

    QChar FTrenner;
    QStringList FRecentFiles;

  public:
    // The open report every view shares; the window presents its loads (KivMainLoad.cpp).
    ReportSession& Session() { return *session_; }
    LoadStatus* LoadIndicator = nullptr;
    GridSessionLink* GridLink = nullptr; // the grid's selection and cursor <-> the session's
    bool Loading() const;
    void CancelLoad();
    // Loads the shown file again, keeping filter, current row and top-left cell.
    void Reload();
    QString LoadedFile() const { return session_->Path(); }

  private:
    using LoadKind = ReportSession::LoadKind;
    void CreateLoading();
    void LoadStarted(const QString& path, LoadKind kind);
    void LoadFailed(const QString& path, std::exception_ptr error, LoadKind kind);
    // Keeps the user's place (cursor row, top row by ROWNO, left column) across a reload.
    void KeepPlaceAcrossReset(bool before);
    void RowsAppended(size_t firstShown, size_t count);
    void FollowEnd();
    GridPlace FPlace;            // where the user was when the rows began to change
    bool FOnLastRow = false;     // the cursor follows the end as the report grows (tail -f)
    size_t FTotalRows = 0;       // rows before the change (a reset, growth), for the "+N rows" note
    QString FSayIfMissing; // the file whose absence the user is told of
    bool ToldOf(const kiv::LoadError& error, const QString& path) const;

  private:
    friend QImage RenderMainWindow(const RenderRequest& request);

    void CreateComponents();
    void CreateKeyboardCommands(); // in KivMainCommands.cpp
    void DefineFields();
    void SetColumnWidths();
    void ApplyFilter();
    void ShowCurrentRow(size_t record);
    void Step(const char* name);
    void PreviewEvent(QObject* watched, QEvent* event); // what eventFilter acts on

    Options options_;
    kiv::DrawOpList cellOps_; // reused by every cell: painting allocates no operation lists

  protected:
    RepaintContext repaintContext_; // the paint rule's context, built once per repaint of the grid
};
