#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMenu;
class QToolButton;

// The open button's drop-down list of the recent files, newest first; a click on the button
// itself still does what it did. The list is read each time the menu opens, so it is never stale;
// an entry whose file is gone is shown but cannot be chosen.
class RecentFilesMenu : public QObject {
  public:
    using List = std::function<QStringList()>;
    using Open = std::function<void(const QString& fileName)>;
    static constexpr int MaxEntries = 5; // as many as a new run restores

    // Lives as the button's child; what open throws goes to the application's error report.
    RecentFilesMenu(QToolButton& button, List list, Open open);

    QMenu* Menu() const { return menu_; }

  private:
    void Rebuild();

    QMenu* menu_;
    List list_;
    Open open_;
};
