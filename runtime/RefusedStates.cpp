/*
 * Watches a window through an event filter and, after a state change, queues a call that clears
 * the refused states and brings a visible window back to the front. The filter object is the
 * window's child, so it is deleted with it.
 */
#include "runtime/RefusedStates.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace rt {
namespace {

constexpr Qt::WindowStates kRefused = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

class StateRefusal : public QObject {
public:
    explicit StateRefusal(QWidget& window) : QObject(&window), window_(&window) { window.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::WindowStateChange)
            // Queued: undone once the window system has finished granting it.
            QMetaObject::invokeMethod(this, [this] { Undo(); }, Qt::QueuedConnection);
        // The window still handles the event itself.
        return false;
    }

private:
    void Undo() {
        // Also ends the cycle: clearing the state below raises another change event, whose Undo
        // finds nothing refused.
        if (!window_ || !(window_->windowState() & kRefused)) return;
        window_->setWindowState(window_->windowState() & ~kRefused);
        if (!window_->isVisible()) return;
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

    QPointer<QWidget> window_;
};

}  // namespace

void RefuseStateChanges(QWidget& window) { new StateRefusal(window); }

}  // namespace rt
