#include "WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace kiv {
namespace {

// Stored numbers may be anything; far beyond any screen they all mean the same, and bounded
// they cannot overflow.
constexpr int Far = 1 << 20;

} // namespace

QRect VisiblePlacement(const QRect& placement, bool positioned, const QList<QRect>& screens,
                       const QRect& primary, const QSize& frame) {
    QRect result(std::clamp(placement.x(), -Far, Far), std::clamp(placement.y(), -Far, Far),
                 std::clamp(placement.width(), 1, Far), std::clamp(placement.height(), 1, Far));
    const auto outer = [&] { return QRect(result.topLeft(), result.size() + frame); };
    // The screen holding most of the window; none: the primary, the window centred on it.
    QRect screen = primary;
    qint64 most = 0;
    if (positioned)
        for (const QRect& candidate : screens) {
            const QRect common = candidate.intersected(outer());
            if (const qint64 area = qint64(common.width()) * common.height(); area > most) {
                most = area;
                screen = candidate;
            }
        }
    result.setSize(result.size().boundedTo((screen.size() - frame).expandedTo(QSize(1, 1))));
    if (!positioned) return result;
    const QSize size = outer().size();
    if (most == 0) {
        result.moveTopLeft(screen.topLeft() +
                           QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2));
        return result;
    }
    // Moved no further than needed to lie wholly on its screen.
    result.moveTopLeft(QPoint(std::clamp(result.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())),
                              std::clamp(result.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()))));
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
    const QRect placement(QPoint(std::clamp(window.x(), -Far, Far), std::clamp(window.y(), -Far, Far)),
                          window.size().boundedTo(QSize(Far, Far)));
    const QRect visible = VisiblePlacement(placement, window.testAttribute(Qt::WA_Moved), screens,
                                           primary->availableGeometry(), frame);
    if (visible.topLeft() != window.pos()) window.move(visible.topLeft());
    if (visible.size() != window.size()) window.resize(visible.size());
}

} // namespace kiv
