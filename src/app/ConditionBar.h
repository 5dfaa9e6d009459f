#pragma once

#include "RowTest.h"

#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QShortcut;
class QToolButton;
class ReportSession;

// The condition bar below the grid: "Show rows where" a condition such as `abs(Z) > 0.01`, applied
// to the session together with the type filter. A condition the language refuses shows its German
// message in the bar and changes nothing. While a condition is applied the bar stays in sight, so
// that the rows hidden by it are never hidden from the user; it hides again once the condition is
// cleared and the bar closed. Hidden until opened.
class ConditionBar : public QWidget {
    Q_OBJECT
  public:
    ConditionBar(ReportSession& session, QWidget& grid, QWidget* parent = nullptr);

    // Shows the bar with the focus in its text box; a given text replaces the box's.
    void Open(const QString& text = {});
    // Gives the focus back to the grid; hides the bar unless a condition is applied.
    void Close();
    // Reads the text and hands it to the session (an empty one clears the condition). Returns
    // false, changing nothing, when the condition is refused; the bar then says why.
    bool Apply(const QString& text);
    void Clear();
    // Shows the rows of any of these types (the type box's texts), as the condition
    // `TYPE = "CIR" or TYPE = "CYL"` in the bar.
    void ShowTypes(const QStringList& filters);
    // The text of the condition the shown rows are narrowed by; empty when none.
    QString AppliedText() const { return applied_; }
    QString Note() const;
    // "Show rows where..." in a context menu; for a grid column (0 ROWNO .. 27 k2) the column's
    // title is put in the box, and the quick conditions on the current row's value follow, joined
    // to an applied condition by "and".
    void AddTo(QMenu& menu, int column = -1);

    QLineEdit* TextBox = nullptr;
    QToolButton* ApplyButton = nullptr;
    QToolButton* ClearButton = nullptr;
    QLabel* NoteLabel = nullptr;

  private:
    void ConditionChanged();

    ReportSession& session_;
    QWidget& grid_;
    QShortcut* close_ = nullptr;
    QString applied_;  // the text of the condition applied
    QString pending_;  // the text of the condition being tested
    std::shared_ptr<const kiv::RowTest> pendingCondition_;
};
