/*
 * Builds the filter box's drop-down button, whose menu is rebuilt by Fill each time it is about to
 * open. Fill asks kiv::TypeChoices for the types in the model's current table, so names and counts
 * follow whatever report is loaded at that moment. Each type becomes an action that hands its
 * filter text to choose_. When chooseSeveral_ is set and there are at least two types, a checklist
 * panel is embedded through a QWidgetAction. Its button collects the ticked texts, closes the
 * menu, and calls chooseSeveral_.
 */
#include "FilterTypeList.h"

#include "HandlerEdge.h"
#include "TypeChoices.h"

#include <QLocale>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

FilterTypeList::FilterTypeList(const MeasurementTableModel& model, Choose choose, QWidget* parent,
                               ChooseSeveral chooseSeveral)
    : QToolButton(parent), model_(model), choose_(std::move(choose)), chooseSeveral_(std::move(chooseSeveral)),
      list_(new QMenu(this)) {
    setObjectName(QStringLiteral("FilterTypeList"));
    list_->setObjectName(QStringLiteral("FilterTypeMenu"));
    setArrowType(Qt::DownArrow);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus); // the box keeps the keyboard; Alt+Down opens the list from it
    setToolTip(QStringLiteral("Element types in the report (Alt+Down)"));
    setAccessibleName(QStringLiteral("Element types"));
    setPopupMode(QToolButton::InstantPopup);
    setMenu(list_);
    // Filled on each opening rather than once, because the table can change between openings.
    HandlerEdge::Connect(list_, &QMenu::aboutToShow, this, [this] { Fill(); });
}

void FilterTypeList::Open() {
    showMenu();
}

void FilterTypeList::Fill() {
    // Drops the actions of the previous opening before building the new ones.
    list_->clear();
    // A fixed English locale groups the count the same way on every system: 1234 reads "1,234".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const std::vector<kiv::TypeChoice> choices = kiv::TypeChoices(model_.Table());
    // An empty table gives one disabled line; the checklist is skipped below, since fewer than two
    // choices return early.
    if (choices.empty()) list_->addAction(QStringLiteral("No element types"))->setEnabled(false);
    for (const kiv::TypeChoice& choice : choices) {
        const QString filter = QString::fromStdString(choice.filter);
        // After a tab the count stands right-aligned, as shortcuts do; "&" would be taken as a mnemonic.
        QAction* action = list_->addAction(QString(filter).replace(QLatin1Char('&'), QStringLiteral("&&")) +
                                           QLatin1Char('\t') + english.toString(qulonglong(choice.rows)));
        // The unescaped filter text, without the doubled ampersands the label needs.
        action->setData(filter);
        HandlerEdge::Connect(action, &QAction::triggered, this, [this, filter](bool) { choose_(filter); });
    }
    // With one type or none, ticking several could choose nothing beyond a single pick.
    if (!chooseSeveral_ || choices.size() < 2) return;
    // Ticking must not close the list: the ticks live in a list widget inside it.
    list_->addSeparator();
    auto* several = new QWidget(list_);
    several->setObjectName(QStringLiteral("SeveralTypes"));
    auto* layout = new QVBoxLayout(several);
    layout->setContentsMargins(8, 2, 8, 4);
    layout->addWidget(new QLabel(QStringLiteral("Several types:"), several));
    auto* ticks = new QListWidget(several);
    ticks->setObjectName(QStringLiteral("TypeTicks"));
    for (const kiv::TypeChoice& choice : choices) {
        auto* item = new QListWidgetItem(QString::fromStdString(choice.filter), ticks);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    // Shows up to 8 rows before the list scrolls: 3 types give 3 row heights plus 4 pixels, 20
    // types give 8 plus 4.
    ticks->setMaximumHeight(std::min(int(choices.size()), 8) * ticks->sizeHintForRow(0) + 4);
    layout->addWidget(ticks);
    auto* show = new QPushButton(QStringLiteral("Show ticked types"), several);
    show->setObjectName(QStringLiteral("ShowTickedTypes"));
    layout->addWidget(show);
    HandlerEdge::Connect(show, &QPushButton::clicked, this, [this, ticks](bool) {
        QStringList ticked;
        for (int i = 0; i < ticks->count(); ++i)
            if (ticks->item(i)->checkState() == Qt::Checked) ticked << ticks->item(i)->text();
        // The menu closes even when nothing is ticked; only a non-empty selection is handed on.
        list_->close();
        if (!ticked.isEmpty()) chooseSeveral_(ticked);
    });
    auto* action = new QWidgetAction(list_);
    action->setDefaultWidget(several);
    list_->addAction(action);
}
