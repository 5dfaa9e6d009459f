#include "GoToLine.h"

#include "TableSearch.h"

#include <QAbstractItemView>
#include <QInputDialog>
#include <QLocale>
#include <limits>

namespace {

std::optional<int> AskWithDialog(QWidget* parent, int current, int maximum) {
    bool ok = false;
    const int line = QInputDialog::getInt(
        parent, QStringLiteral("Go to line"),
        QStringLiteral("Line number (1 to %1):").arg(QLocale(QLocale::English).toString(maximum)), current, 1,
        maximum, 1, &ok);
    return ok ? std::optional<int>(line) : std::nullopt;
}

} // namespace

GoToLineCommand::GoToLineCommand(const MeasurementTableModel& model, QAbstractItemView& grid,
                                 QWidget* dialogParent)
    : QObject(dialogParent), askLineNumber(AskWithDialog), model_(model), grid_(grid),
      dialogParent_(dialogParent) {
    setObjectName(QStringLiteral("GoToLine"));
}

void GoToLineCommand::Run() {
    const kiv::MeasurementTable& table = model_.Table();
    if (table.TotalRowCount() == 0) return;
    const QModelIndex current = grid_.currentIndex();
    const int currentLine = current.isValid() ? table.Record(size_t(current.row())).RowNo() : 1;
    const int maximum = int(std::min<size_t>(table.TotalRowCount(), std::numeric_limits<int>::max()));
    if (const std::optional<int> line = askLineNumber(dialogParent_, currentLine, maximum)) GoTo(*line);
}

void GoToLineCommand::GoTo(int line) {
    const size_t record = kiv::RecordForLine(model_.Table(), line);
    if (record == kiv::MeasurementTable::npos) return;
    const QModelIndex current = grid_.currentIndex();
    const QModelIndex target = model_.index(int(record), current.isValid() ? current.column() : 0);
    grid_.setCurrentIndex(target);
    grid_.scrollTo(target, QAbstractItemView::PositionAtCenter);
    grid_.setFocus(Qt::OtherFocusReason);
}
