#pragma once

#include <QObject>

class QAction;
class QSplitter;
class QStatusBar;
class QToolButton;
class QWidget;
class ReportSession;
class TyornDBGrid;

namespace kiv {
class PartPane;
}

// The part view in the window: a pane in the splitter beside the grid, opened and closed by the
// grid's context menu, a shortcut and a status-bar toggle, and kept in step with the report session
// both ways (its rows, selection and current row; a picked feature becomes the current row, a
// rectangle the selection).
class PartViewLink : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* Name = "Part view";

    PartViewLink(QSplitter& splitter, TyornDBGrid& grid, QStatusBar& statusBar, ReportSession& session,
                 QWidget& window);

    kiv::PartPane& Pane() { return *pane_; }
    // Checked while the pane is shown.
    QAction& Toggle() { return *toggle_; }
    void SetShown(bool shown);

  private:
    void ShowSelection();

    ReportSession& session_;
    kiv::PartPane* pane_ = nullptr;
    QAction* toggle_ = nullptr;
    QToolButton* statusButton_ = nullptr;
};
