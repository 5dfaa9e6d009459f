#include "WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace kiv {

QRect VisiblePlacement(const QRect& placement, bool positioned, const QList<QRect>& screens,
                       const QRect& primary, const QSize& frame) {
    const auto onScreen = [&](const QRect& screen) { return screen.intersects(placement); };
    if (positioned && std::any_of(screens.begin(), screens.end(), onScreen)) return placement;
    QRect result = placement;
    result.setSize(placement.size().boundedTo((primary.size() - frame).expandedTo(QSize(1, 1))));
    if (positioned) {
        const QSize outer = result.size() + frame;
        result.moveTopLeft(primary.topLeft() + QPoint((primary.width() - outer.width()) / 2,
                                                      (primary.height() - outer.height()) / 2));
    }
    return result;
}

void KeepVisible(QWidget& window) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // Before the window is shown its frame is unknown; the style's window frame stands in for it.
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const QSize frame(2 * border,
                      style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + 2 * border);
    const QRect placement(window.pos(), window.size());
    const QRect visible = VisiblePlacement(placement, window.testAttribute(Qt::WA_Moved), screens,
                                           primary->availableGeometry(), frame);
    if (visible.topLeft() != placement.topLeft()) window.move(visible.topLeft());
    if (visible.size() != placement.size()) window.resize(visible.size());
}

} // namespace kiv
