/*
 * Centres a window on its screen in two steps: Begin places it by its size without a frame, and
 * GeometryChanged, called on later geometry events, corrects the place once the frame's size is
 * known.
 */
#include "runtime/FrameCentring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace rt {
namespace {

QPoint CentredCorner(const QWidget& window, const QSize& frame) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return window.pos();
    const QRect area = screen->geometry();
    // On a screen 1920 wide starting at 0, a frame 800 wide goes to x = 560.
    return QPoint(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

}  // namespace

void FrameCentring::Begin(QWidget& window) {
    window.move(CentredCorner(window, window.size()));
    pending_ = true;
    restoredWidth_ = window.width();
    restoredHeight_ = window.height();
}

void FrameCentring::GeometryChanged(QWidget& window) {
    if (!pending_ || !window.isVisible() || window.isMaximized() || window.isMinimized() || window.isFullScreen())
        return;
    // The state changes before the size: wait for the restored size and its frame.
    if (window.width() != restoredWidth_ || window.height() != restoredHeight_) return;
    const QRect frame = window.frameGeometry();
    if (frame.size() == window.size()) return;  // not framed yet
    // Cleared before the move, whose own event leads back here; the window is thus corrected once
    // and can then be moved freely.
    pending_ = false;
    const QPoint corner = CentredCorner(window, frame.size());
    if (frame.topLeft() != corner) window.move(corner);
}

}  // namespace rt
