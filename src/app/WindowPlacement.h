#pragma once

#include <QList>
#include <QRect>

class QWidget;

// Keeps a restored or new window where the user can reach it.
namespace kiv {

// Where a window of the given placement goes (its frame's top left and its client size), so that
// it lies wholly on one screen, whatever the stored numbers. A window partly on the screens goes
// to the one holding most of it: moved no further than needed, then shrunk if it still does not
// fit, its frame included. One placed on none of them (a monitor unplugged, a smaller screen,
// another scale factor) moves onto the primary screen, centred, shrunk to fit it; one the system
// is to place keeps the system's choice of position and shrinks to fit the primary screen.
QRect VisiblePlacement(const QRect& placement, bool positioned, const QList<QRect>& screens,
                       const QRect& primary, const QSize& frame);

// VisiblePlacement for the window on the present screens' available areas; positioned when the
// window has been moved.
void KeepVisible(QWidget& window);

} // namespace kiv
