/*
 * Gives window-wide keyboard commands: Add puts a shortcut action on the window and connects its
 * handler through HandlerEdge, and MakeReachable makes a tool button reachable by Tab and
 * describes it with its command and keys.
 */
#include "KeyboardCommands.h"

#include "HandlerEdge.h"

#include <QAction>
#include <QToolButton>
#include <QWidget>

namespace KeyboardCommands {

QAction* Add(QWidget& window, const QString& name, const QKeySequence& keys, std::function<void()> handler) {
    auto* action = new QAction(name, &window);
    action->setShortcut(keys);
    // The shortcut fires whichever widget of the window has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    // The lambda takes the handler over; the window as context ends the connection with it.
    HandlerEdge::Connect(action, &QAction::triggered, &window,
                         [handler = std::move(handler)](bool) { handler(); });
    window.addAction(action);
    return action;
}

void MakeReachable(QToolButton& button, const QString& name, const QKeySequence& keys) {
    button.setFocusPolicy(Qt::TabFocus);
    button.setToolTip(QStringLiteral("%1 (%2)").arg(name, keys.toString(QKeySequence::NativeText)));
    button.setAccessibleName(name);
}

} // namespace KeyboardCommands
