/*
 * Asks for a report line number and makes the matching row current in the grid. Run proposes the
 * current record's line and passes it to askLineNumber, which defaults to a modal dialog that
 * accepts only what ParseLineNumber takes. GoTo caps the line at the table's row count and maps it
 * to a record with kiv::RecordForLine. It keeps the grid's current column, centres the row, and
 * emits noted when the typed line lay past the end.
 */
#include "GoToLine.h"

#include "HandlerEdge.h"
#include "TableSearch.h"
#include "YornDBControls.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <limits>

namespace {

// Grouped English digits for the dialog and the notes: 12345 reads "12,345".
QString Number(qint64 n) {
    return QLocale(QLocale::English).toString(n);
}

// A line number dialog that takes the text as typed: what is not a line number keeps it open with
// a note, never becomes another number.
std::optional<qint64> AskWithDialog(QWidget* parent, int current, int maximum) {
    // A modal dialog on the stack; its widgets are its children and go with it.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("GoToLineDialog"));
    dialog.setWindowTitle(QStringLiteral("Go to line"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Line number (1 to %1):").arg(Number(maximum)), &dialog);
    auto* box = new QLineEdit(QString::number(current), &dialog);
    box->setObjectName(QStringLiteral("LineNumber"));
    box->selectAll();
    label->setBuddy(box);
    auto* note = new QLabel(&dialog);
    note->setObjectName(QStringLiteral("GoToNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(label);
    layout->addWidget(box);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // Wide enough that the window manager shows the whole title, the program's name included.
    dialog.setMinimumWidth(std::max(320, dialog.fontMetrics().horizontalAdvance(
                                              dialog.windowTitle() + QStringLiteral(" — Kiv Viewer")) +
                                              160));
    // Set by the accept handler, and only accepted with a parsed number in it.
    std::optional<qint64> line;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    HandlerEdge::Connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        line = GoToLineCommand::ParseLineNumber(box->text());
        // Bad input never calls accept, so the dialog stays open with the note.
        if (line) return dialog.accept();
        note->setText(QStringLiteral("Not a line number: type a number from 1 to %1.").arg(Number(maximum)));
        box->setFocus();
        box->selectAll();
    });
    // The note about bad input goes once the user starts correcting it.
    QObject::connect(box, &QLineEdit::textEdited, note, &QLabel::clear);
    // Cancel, Escape or closing the window all give nullopt.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return line;
}

} // namespace

GoToLineCommand::GoToLineCommand(const MeasurementTableModel& model, TyornDBGrid& grid,
                                 QWidget* dialogParent)
    : QObject(dialogParent), askLineNumber(AskWithDialog), model_(model), grid_(grid),
      dialogParent_(dialogParent) {
    setObjectName(QStringLiteral("GoToLine"));
}

std::optional<qint64> GoToLineCommand::ParseLineNumber(const QString& text) {
    const QString digits = text.trimmed();
    // At most 18 digits always fits in qint64, whose maximum has 19, so toLongLong cannot
    // overflow.
    if (digits.isEmpty() || digits.size() > 18) return std::nullopt;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const qint64 line = digits.toLongLong();
    // "0" and "000" parse to 0 and are rejected.
    return line >= 1 ? std::optional<qint64>(line) : std::nullopt;
}

void GoToLineCommand::Run() {
    const kiv::MeasurementTable& table = model_.Table();
    if (table.TotalRowCount() == 0) return;
    const QModelIndex current = grid_.currentIndex();
    // The proposal is the current record's report line number (RowNo), not its position in the
    // filtered grid.
    const int currentLine = current.isValid() ? table.Record(size_t(current.row())).RowNo() : 1;
    // Capped to fit the asker's int parameter on very large tables.
    const int maximum = int(std::min<size_t>(table.TotalRowCount(), std::numeric_limits<int>::max()));
    if (const std::optional<qint64> line = askLineNumber(dialogParent_, currentLine, maximum)) GoTo(*line);
}

void GoToLineCommand::GoTo(qint64 line) {
    // The row count stands as the last line number.
    const qint64 last = qint64(model_.Table().TotalRowCount());
    const size_t record = kiv::RecordForLine(model_.Table(), std::min(line, last));
    // No record for the line leaves the grid as it was, with no note.
    if (record == kiv::MeasurementTable::npos) return;
    const QModelIndex current = grid_.currentIndex();
    // The row changes but the column stays, or the first column without a current cell.
    const QModelIndex target = model_.index(int(record), current.isValid() ? current.column() : 0);
    grid_.GoToCell(target, TyornDBGrid::Placement::Middle);
    grid_.setFocus(Qt::OtherFocusReason);
    if (line > last)
        emit noted(QStringLiteral("Line %1 is past the end; the report has %2 lines")
                       .arg(Number(line), Number(last)));
}
