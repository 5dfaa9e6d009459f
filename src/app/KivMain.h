#pragma once

#include "CellPainter.h"
#include "MeasurementTable.h"
#include "MeasurementTableModel.h"
#include "RepaintContext.h"
#include "YornDBControls.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

class GoToLineCommand;
class FadingNote;
class FilterTypeList;
class FileDropOpener;
class BackgroundLoad;
class FileWatch;
class LoadStatus;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolBar;
class QToolButton;
class ReportFindBar;
class RowCountPanel;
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
    kiv::MeasurementTable Cds;
    MeasurementTableModel* CdsModel = nullptr; // the grid's view of Cds, with its notifications
    DataSource* DataSrc = nullptr;
    QList<QIcon> ImageList32;
    // Working in a report by keyboard: the find bar, go to line, the row counts panel.
    ReportFindBar* FindBar = nullptr;
    GoToLineCommand* GoToLine = nullptr;
    RowCountPanel* RowCounts = nullptr;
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
    // Loading in the background, reloading and watching the shown file (KivMainLoad.cpp).
    BackgroundLoad* Loader = nullptr;
    LoadStatus* LoadIndicator = nullptr;
    FileWatch* Watcher = nullptr;
    bool Loading() const;
    void CancelLoad();
    // Loads the shown file again, keeping filter, current row and top-left cell.
    void Reload();
    QString LoadedFile() const { return FLoadedFile; }

  private:
    enum class LoadKind { Open, Reload, AutoReload };
    void CreateLoading();
    void StartLoad(const QString& path, LoadKind kind);
    void CommitLoad(const QString& path, kiv::MeasurementTable& table, LoadKind kind);
    void LoadFailed(const QString& path, std::exception_ptr error);
    void FileChanged();
    QString FLoadedFile;       // the file whose rows the table holds
    QString FStatusBeforeLoad; // the status text a cancelled open restores
    LoadKind FLoadKind = LoadKind::Open;

  private:
    friend QImage RenderMainWindow(const RenderRequest& request);

    void CreateComponents();
    void CreateKeyboardCommands(); // in KivMainCommands.cpp
    void DefineFields();
    void SetColumnWidths();
    void ApplyFilter();
    void ShowCurrentRow();
    void Step(const char* name);
    void PreviewEvent(QObject* watched, QEvent* event); // what eventFilter acts on

    Options options_;
    kiv::DrawOpList cellOps_; // reused by every cell: painting allocates no operation lists

  protected:
    RepaintContext repaintContext_; // the paint rule's context, built once per repaint of the grid
};
