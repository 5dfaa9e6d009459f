// The window's keyboard commands and the capabilities they reach: open, quit, find, go to, the
// filter box; the row counts beside the path; the tab order through the top bar to the grid.
#include "ClipboardCopy.h"
#include "ColumnLayout.h"
#include "CompareCommands.h"
#include "ConditionBar.h"
#include "ExportCommands.h"
#include "FadingNote.h"
#include "FindBar.h"
#include "GoToLine.h"
#include "HandlerEdge.h"
#include "KeyboardCommands.h"
#include "KivMain.h"
#include "RowCountPanel.h"

#include <QLineEdit>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

// Needs the buttons, Logo, CdsModel, DBGrid, StatusBar and LoadIndicator to exist already, so it
// runs after CreateLoading. It builds the keyboard-driven helpers first and binds the shortcuts
// after, because every shortcut lambda dereferences one of those helpers.
void TKivMainForm::CreateKeyboardCommands() {
    using KeyboardCommands::Add;
    // The same sequences go to the buttons here and to the window's commands below, so each button
    // and its command name the same keys.
    const QKeySequence exitKeys(Qt::CTRL | Qt::Key_Q), openKeys(Qt::CTRL | Qt::Key_O);
    KeyboardCommands::MakeReachable(*ToolBtnExit, QStringLiteral("Exit"), exitKeys);
    KeyboardCommands::MakeReachable(*ToolBtnOpen, QStringLiteral("Open"), openKeys);
    Logo->setAccessibleName(QStringLiteral("Logo"));
    Logo->setAccessibleDescription(QStringLiteral("Opens the maker's web site"));

    FindBar = new ReportFindBar(*CdsModel, *DBGrid, centralWidget());
    // The cast assumes the central widget's layout is the QVBoxLayout made in CreateComponents;
    // any other layout makes the cast null. The find bar lands below the grid.
    qobject_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(FindBar);
    GoToLine = new GoToLineCommand(*CdsModel, *DBGrid, this);
    // Notes dereferences LoadIndicator, and LogoClick and the note signals below rely on Notes not
    // being null.
    Notes = new FadingNote(*LoadIndicator, this);
    HandlerEdge::Connect(GoToLine, &GoToLineCommand::noted, Notes,
                         [this](const QString& text) { Notes->Show(text); });
    RowCounts = new RowCountPanel(*CdsModel, StatusBar);
    Columns = new ColumnLayout(*DBGrid, *CdsModel, *this);
    // The zoom is shown while it is not 100 %.
    auto* zoomNote = new QLabel(StatusBar);
    zoomNote->setObjectName(QStringLiteral("ZoomNote"));
    zoomNote->hide();
    StatusBar->addPermanentWidget(zoomNote);
    // For example, zoomed(125) shows "Zoom 125%", and zoomed(100) hides the label again.
    HandlerEdge::Connect(Columns, &ColumnLayout::zoomed, zoomNote, [zoomNote](int percent) {
        zoomNote->setText(QStringLiteral("Zoom %1%").arg(percent));
        zoomNote->setVisible(percent != 100);
    });
    // Permanent widgets line up in the order they are added: the selection count, then the zoom
    // note, then the row counts.
    StatusBar->addPermanentWidget(RowCounts);
    Conditions = new ConditionBar(Session(), *DBGrid, centralWidget());
    qobject_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(Conditions);
    Conditions->AddTo(*DBGrid->ContextMenu());
    // Each column title menu gets condition entries for the column that was clicked.
    Columns->AddToTitleMenu([this](QMenu& menu, int column) { Conditions->AddTo(menu, column); });
    Exports = new ExportCommands(*this);
    // The compare command goes through the virtual ExecuteOpenDlg, so an override of the open
    // dialog applies to it as well.
    Compare = new CompareCommands(
        *this, *StatusBar, Session(), [this] { return ExecuteOpenDlg(); },
        [this](const QString& text) { Notes->Show(text); });
    // A big copy is built on a worker from the session's rows.
    DBGrid->Copier().ReadsFrom(Session().Readers());
    HandlerEdge::Connect(&DBGrid->Copier(), &ClipboardCopy::note, Notes, [this](const QString& text) { Notes->Show(text); });

    Add(*this, QStringLiteral("Exit"), exitKeys, [this] { ToolBtnExitClick(); });
    Add(*this, QStringLiteral("Open"), openKeys, [this] { ToolBtnOpenClick(); });
    Add(*this, QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { FindBar->Open(); });
    Add(*this, QStringLiteral("Find next"), QKeySequence(Qt::Key_F3), [this] { FindBar->FindNext(); });
    Add(*this, QStringLiteral("Find previous"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
        [this] { FindBar->FindPrevious(); });
    Add(*this, QStringLiteral("Show rows where"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
        [this] { Conditions->Open(); });
    Add(*this, QStringLiteral("Go to line"), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { GoToLine->Run(); });
    Add(*this, QStringLiteral("Filter"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        // Selecting all means the typed text replaces the current filter instead of adding to it.
        FilterEdit->setFocus(Qt::ShortcutFocusReason);
        FilterEdit->selectAll();
    });

    // The tab chain runs through the top bar, then the grid, then the find bar's box, then the
    // condition bar's box.
    setTabOrder(ToolBtnExit, ToolBtnOpen);
    setTabOrder(ToolBtnOpen, FilterEdit);
    setTabOrder(FilterEdit, DBGrid);
    setTabOrder(DBGrid, FindBar->TextBox);
    setTabOrder(FindBar->TextBox, Conditions->TextBox);
}
