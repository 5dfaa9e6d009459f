#pragma once

#include "MeasurementTableModel.h"
#include "TableSearch.h"

#include <QWidget>

class QAbstractItemView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QToolButton;

// Brings a cell whole into the view; the view stays put when it already shows the cell.
void ScrollIntoView(QAbstractItemView& view, const QModelIndex& index);

// The find bar inside the main window: a text, next and previous, match case, and a note saying
// when the search wrapped or found nothing. It searches the table the grid shows, from the grid's
// current cell, and makes the found cell current. Hidden until opened.
class ReportFindBar : public QWidget {
    Q_OBJECT
  public:
    ReportFindBar(const MeasurementTableModel& model, QAbstractItemView& grid, QWidget* parent = nullptr);

    // Shows the bar with the focus in its text box, the text selected.
    void Open();
    // Hides the bar and gives the focus back to the grid.
    void Close();
    // With no text yet, these open the bar instead.
    void FindNext();
    void FindPrevious();

    QString Note() const;

    QLineEdit* TextBox = nullptr;
    QToolButton* NextButton = nullptr;
    QToolButton* PreviousButton = nullptr;
    QCheckBox* MatchCase = nullptr;
    QLabel* NoteLabel = nullptr;

  private:
    void Find(kiv::SearchDirection direction);

    const MeasurementTableModel& model_;
    QAbstractItemView& grid_;
};
