/*
 * A status-bar label that rebuilds its row-count text from the table whenever the model resets,
 * changes layout, or gains or loses rows. Refresh builds the count with CountText and may add a
 * hint naming a type that differs in case from the filter and a note that a condition is active.
 */
#include "RowCountPanel.h"

#include "HandlerEdge.h"
#include "TypeChoices.h"
#include "Windows1252.h"

#include <QLocale>

RowCountPanel::RowCountPanel(const MeasurementTableModel& model, QWidget* parent)
    : QLabel(parent), model_(model) {
    setObjectName(QStringLiteral("RowCountPanel"));
    setContentsMargins(0, 0, 8, 0);
    HandlerEdge::Connect(&model_, &QAbstractItemModel::modelReset, this, [this] { Refresh(); });
    HandlerEdge::Connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] { Refresh(); });
    HandlerEdge::Connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { Refresh(); });
    HandlerEdge::Connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { Refresh(); });
    Refresh();
}

QString RowCountPanel::CountText(size_t shown, size_t total, bool filtered) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto number = [&](size_t n) { return english.toString(qulonglong(n)); };
    // Only a total of exactly one is singular, so CountText(3, 1000, true) gives "3 of 1,000
    // rows".
    const QString rows = total == 1 ? QStringLiteral("row") : QStringLiteral("rows");
    if (!filtered) return QStringLiteral("%1 %2").arg(number(total), rows);
    return QStringLiteral("%1 of %2 %3").arg(number(shown), number(total), rows);
}

void RowCountPanel::Refresh() {
    const kiv::MeasurementTable& table = model_.Table();
    // An empty table leaves the label blank.
    QString text = table.TotalRowCount() == 0
                       ? QString()
                       : CountText(table.RecordCount(), table.TotalRowCount(), table.Filtered());
    // A filter that shows nothing names the type the user most likely meant.
    if (table.Filtered() && table.RecordCount() == 0 && table.TotalRowCount() > 0)
        if (const auto meant = kiv::ChoiceDifferingInCase(kiv::TypeChoices(table),
                                                          kiv::Windows1252ToUtf8(table.Filter())))
            text += QStringLiteral("; %1 has %2")
                        .arg(QString::fromStdString(meant->filter),
                             QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(meant->rows)));
    // Rows hidden by a condition are never hidden from the user.
    if (table.Narrowed() && !text.isEmpty()) text += QStringLiteral("; condition active");
    // The condition note is added only when there is a count to add it to.
    setText(text);
}
