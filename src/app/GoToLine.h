#pragma once

#include "MeasurementTableModel.h"

#include <QObject>
#include <functional>
#include <optional>

class QAbstractItemView;
class QWidget;

// Go to a line: asks for a line number (ROWNO) and makes that row current in the grid, or the
// next shown row when the filter hides it (the last shown row when none follows).
class GoToLineCommand : public QObject {
    Q_OBJECT
  public:
    // Asks for a number in 1..maximum, proposing `current`; nullopt when the user cancels.
    using Asker = std::function<std::optional<int>(QWidget* parent, int current, int maximum)>;

    GoToLineCommand(const MeasurementTableModel& model, QAbstractItemView& grid, QWidget* dialogParent);

    // Asks, then goes; a table without rows asks nothing.
    void Run();
    void GoTo(int line);

    // The input dialog; tests answer in its place.
    Asker askLineNumber;

  private:
    const MeasurementTableModel& model_;
    QAbstractItemView& grid_;
    QWidget* dialogParent_;
};
