#include "FilterTypeList.h"

#include "HandlerEdge.h"
#include "TypeChoices.h"

#include <QLocale>
#include <QMenu>

FilterTypeList::FilterTypeList(const MeasurementTableModel& model, Choose choose, QWidget* parent)
    : QToolButton(parent), model_(model), choose_(std::move(choose)), list_(new QMenu(this)) {
    setObjectName(QStringLiteral("FilterTypeList"));
    list_->setObjectName(QStringLiteral("FilterTypeMenu"));
    setArrowType(Qt::DownArrow);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus); // the box keeps the keyboard; Alt+Down opens the list from it
    setToolTip(QStringLiteral("Element types in the report (Alt+Down)"));
    setAccessibleName(QStringLiteral("Element types"));
    setPopupMode(QToolButton::InstantPopup);
    setMenu(list_);
    HandlerEdge::Connect(list_, &QMenu::aboutToShow, this, [this] { Fill(); });
}

void FilterTypeList::Open() {
    showMenu();
}

void FilterTypeList::Fill() {
    list_->clear();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const std::vector<kiv::TypeChoice> choices = kiv::TypeChoices(model_.Table());
    if (choices.empty()) list_->addAction(QStringLiteral("No element types"))->setEnabled(false);
    for (const kiv::TypeChoice& choice : choices) {
        const QString filter = QString::fromStdString(choice.filter);
        // After a tab the count stands right-aligned, as shortcuts do; "&" would be taken as a mnemonic.
        QAction* action = list_->addAction(QString(filter).replace(QLatin1Char('&'), QStringLiteral("&&")) +
                                           QLatin1Char('\t') + english.toString(qulonglong(choice.rows)));
        action->setData(filter);
        HandlerEdge::Connect(action, &QAction::triggered, this, [this, filter](bool) { choose_(filter); });
    }
}
