#pragma once

#include "MeasurementTableModel.h"
#include "TableSearch.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>

class TyornDBGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QShortcut;
class QToolButton;

// The find bar inside the main window: a text, next and previous, match case, and a note saying
// when the search wrapped or found nothing. It searches the table the grid shows, from the grid's
// current cell, and makes the found cell current. Hidden until opened.
class ReportFindBar : public QWidget {
    Q_OBJECT
  public:
    ReportFindBar(const MeasurementTableModel& model, TyornDBGrid& grid, QWidget* parent = nullptr);

    // Shows the bar with the focus in its text box, the text selected.
    void Open();
    // Hides the bar and gives the focus back to the grid.
    void Close();
    // With no text yet, these open the bar instead.
    void FindNext();
    void FindPrevious();

    QString Note() const;
    // Whether a find is still going through the rows (it goes on between events, so the window
    // stays live); Escape or StopSearch ends it with the cursor where it was.
    bool Searching() const { return run_ != nullptr; }
    void StopSearch();
    // How a find shares the UI thread: it searches rowsPerStep rows between looks at the clock,
    // gives the events their turn after sliceMs, and shows how far it got after progressAfterMs.
    struct Pace {
        size_t rowsPerStep = 65536;
        qint64 sliceMs = 25;
        qint64 progressAfterMs = 200;
    };
    void SetPace(const Pace& pace) { pace_ = pace; }

    QLineEdit* TextBox = nullptr;
    QToolButton* NextButton = nullptr;
    QToolButton* PreviousButton = nullptr;
    QCheckBox* MatchCase = nullptr;
    QLabel* NoteLabel = nullptr;

  private:
    void Find(kiv::SearchDirection direction);
    void ContinueSearch();
    void ShowFound(const kiv::SearchResult& result);

    const MeasurementTableModel& model_;
    TyornDBGrid& grid_;
    QShortcut* close_ = nullptr;
    QShortcut* stop_ = nullptr;
    std::unique_ptr<kiv::TableSearch> search_;
    std::unique_ptr<kiv::SearchRun> run_;
    QTimer steps_;
    QElapsedTimer started_;
    Pace pace_;
};
