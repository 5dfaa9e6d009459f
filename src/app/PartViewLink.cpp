/*
 * Builds the part pane into the window's splitter, hidden at first, and ties it to one checkable
 * action that a window shortcut, the grid's context menu and a status-bar button all share.
 * Session signals for reset rows, appended rows, the selection and the current row are forwarded
 * to the pane. The pane's picked feature and dragged rectangle go back into the session as its
 * current row and selection. SetShown pushes the session's selection and current row into the pane
 * just before it becomes visible.
 */
#include "PartViewLink.h"

#include "HandlerEdge.h"
#include "KeyboardCommands.h"
#include "PartPane.h"
#include "ReportSession.h"
#include "YornDBControls.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>

PartViewLink::PartViewLink(QSplitter& splitter, TyornDBGrid& grid, QStatusBar& statusBar, ReportSession& session,
                           QWidget& window)
    : QObject(&window), session_(session) {
    setObjectName(QStringLiteral("PartViewLink"));
    pane_ = new kiv::PartPane(session.Table(), &splitter);
    pane_->hide();
    splitter.addWidget(pane_);

    // The handler decides from the pane's visibility, not from the action's check state, and
    // SetShown then sets the check to match.
    toggle_ = KeyboardCommands::Add(window, QString::fromLatin1(Name), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
                                    [this] { SetShown(!pane_->isVisible()); });
    toggle_->setText(QString::fromLatin1(Name));
    toggle_->setCheckable(true);
    grid.ContextMenu()->addSeparator();
    grid.ContextMenu()->addAction(toggle_);

    statusButton_ = new QToolButton(&statusBar);
    statusButton_->setObjectName(QStringLiteral("PartViewToggle"));
    statusButton_->setAutoRaise(true);
    statusButton_->setDefaultAction(toggle_);
    // The tooltip names the shortcut in the platform's own notation, so it stays right if the key
    // sequence changes.
    statusButton_->setToolTip(QStringLiteral("Show or hide the part view (%1)")
                                  .arg(toggle_->shortcut().toString(QKeySequence::NativeText)));
    statusBar.addPermanentWidget(statusButton_);

    // In the pane's own menu: where it sits.
    auto* close = new QAction(QStringLiteral("Close Part View"), pane_);
    // Closing from the pane's own menu goes through SetShown, so the action's check and the status
    // button follow.
    HandlerEdge::Connect(close, &QAction::triggered, this, [this](auto&&...) { SetShown(false); });
    pane_->addAction(close);

    HandlerEdge::Connect(&session, &ReportSession::rowsReset, pane_, [this] { pane_->ReloadRows(); });
    HandlerEdge::Connect(&session, &ReportSession::rowsAppended, pane_,
                         [this](size_t first, size_t count) { pane_->AppendRows(first, count); });
    // The selection is read from the session when the signal arrives, not passed with it.
    HandlerEdge::Connect(&session, &ReportSession::selectionChanged, pane_,
                         [this] { pane_->ShowSelection(session_.Selection()); });
    // A cursor move draws the current row's features alone.
    HandlerEdge::Connect(&session, &ReportSession::currentRowChanged, pane_,
                         [this](size_t row) { pane_->ShowCurrentRow(row); });
    HandlerEdge::Connect(pane_, &kiv::PartPane::rowPicked, this,
                         [this](size_t tableRow) { session_.SetCurrentRow(tableRow); });
    HandlerEdge::Connect(pane_, &kiv::PartPane::rowsSelected, this,
                         [this](const kiv::RowSelection& rows) { session_.SetSelection(rows); });
}

void PartViewLink::SetShown(bool shown) {
    // The check is set even when the visibility already matches, so every path leaves the action's
    // check right; the early return then avoids showing the pane twice.
    toggle_->setChecked(shown);
    if (shown == pane_->isVisible()) return;
    // The pane gets the current selection and row before it appears, so its first paint is not out
    // of date.
    if (shown) ShowSelection();
    pane_->setVisible(shown);
}

void PartViewLink::ShowSelection() {
    pane_->ShowSelection(session_.Selection(), session_.CurrentRow());
}
