/*
 * Turns an existing tool button into a menu button whose drop-down is rebuilt from the list
 * callback each time it is about to show. Choosing an entry hands its path, as the list gave it,
 * to the open callback.
 */
#include "RecentFilesMenu.h"

#include "HandlerEdge.h"
#include "NativeName.h"

#include <QDir>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

RecentFilesMenu::RecentFilesMenu(QToolButton& button, List list, Open open)
    : QObject(&button), menu_(new QMenu(&button)), list_(std::move(list)), open_(std::move(open)) {
    menu_->setObjectName(QStringLiteral("RecentFilesMenu"));
    // The arrow is added beside the glyph, which keeps its place and size.
    const int arrow = button.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, &button);
    // The button is widened by exactly the menu indicator's width.
    button.setFixedWidth(button.width() + arrow);
    button.setPopupMode(QToolButton::MenuButtonPopup);
    button.setMenu(menu_);
    HandlerEdge::Connect(menu_, &QMenu::aboutToShow, this, [this] { Rebuild(); });
}

void RecentFilesMenu::Rebuild() {
    menu_->clear();
    const QStringList files = list_();
    // Only the first MaxEntries files are listed.
    for (const QString& file : files.mid(0, MaxEntries)) {
        QString label = QDir::toNativeSeparators(file);
        label.replace(QLatin1Char('&'), QLatin1String("&&")); // a name's '&' is no shortcut
        QAction* action = menu_->addAction(label);
        // A path that is no longer a file stays listed but disabled.
        action->setEnabled(NativeName::IsFile(file));
        HandlerEdge::Connect(action, &QAction::triggered, this, [this, file](bool) { open_(file); });
    }
    if (files.isEmpty()) menu_->addAction(QStringLiteral("No recent files"))->setEnabled(false);
}
