#pragma once

#include "MeasurementTableModel.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class TyornDBGrid;
class QWidget;

// Go to a line: asks for a line number (ROWNO) and makes that row current in the grid, or the
// next shown row when the filter hides it (the last shown row when none follows). A number beyond
// the last line goes to the last and says so.
class GoToLineCommand : public QObject {
    Q_OBJECT
  public:
    // Asks for a line number, proposing `current` and naming 1..maximum; nullopt when the user
    // cancels. The number comes as typed: it may lie beyond maximum.
    using Asker = std::function<std::optional<qint64>(QWidget* parent, int current, int maximum)>;

    GoToLineCommand(const MeasurementTableModel& model, TyornDBGrid& grid, QWidget* dialogParent);

    // Asks, then goes; a table without rows asks nothing.
    void Run();
    void GoTo(qint64 line);

    // The text typed into the dialog as a line number: digits only, blanks around them allowed;
    // nullopt for anything else, 0 included. Never reinterpreted: "2500" is 2500, "abc-12x" none.
    static std::optional<qint64> ParseLineNumber(const QString& text);

    // The input dialog; tests answer in its place.
    Asker askLineNumber;

  signals:
    // Something the user should hear about, for the status bar.
    void noted(const QString& note);

  private:
    const MeasurementTableModel& model_;
    TyornDBGrid& grid_;
    QWidget* dialogParent_;
};
