#pragma once

#include <QList>
#include <QRect>

class QWidget;

// Keeps a restored or new window where the user can reach it.
namespace kiv {

// Where a window of the given placement goes (its frame's top left and its client size). A window
// placed on at least one of the screens stays as it is. One placed on none of them (a monitor
// unplugged, another scale factor) moves onto the primary screen, centred; one the system is to
// place keeps the system's choice of position. Either way it shrinks to fit the primary screen,
// its frame included.
QRect VisiblePlacement(const QRect& placement, bool positioned, const QList<QRect>& screens,
                       const QRect& primary, const QSize& frame);

// VisiblePlacement for the window on the present screens' available areas; positioned when the
// window has been moved.
void KeepVisible(QWidget& window);

} // namespace kiv
