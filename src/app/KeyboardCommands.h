#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>

class QAction;
class QToolButton;
class QWidget;

namespace KeyboardCommands {

// A command the keys reach anywhere in the window: an action on the window with its shortcut; what
// the handler throws goes to the application's error report.
QAction* Add(QWidget& window, const QString& name, const QKeySequence& keys, std::function<void()> handler);

// A tool button the keyboard reaches with Tab, with a tooltip naming its command and shortcut
// ("Open (Ctrl+O)") and the command as its accessible name.
void MakeReachable(QToolButton& button, const QString& name, const QKeySequence& keys);

} // namespace KeyboardCommands
