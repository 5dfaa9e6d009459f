#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

class QItemSelectionModel;
class ReportSession;
class TyornDBGrid;

// The status bar's "N selected": the rows of the session's selection, from the grid or any other
// view, while more than the current cell is selected; empty otherwise, so moving the cursor alone
// says nothing.
class SelectionCount : public QLabel {
    Q_OBJECT
  public:
    SelectionCount(const TyornDBGrid& grid, const ReportSession& session, QWidget* parent = nullptr);

    // "1 selected", "1,234 selected".
    static QString CountText(size_t rows);

  private:
    void Refresh();

    const TyornDBGrid& grid_;
    const ReportSession& session_;
    QPointer<QItemSelectionModel> followed_; // the grid's selection model, replaced with its model
    QTimer later_;                           // one count for a burst of changes
};
