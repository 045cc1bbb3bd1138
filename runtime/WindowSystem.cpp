#include "runtime/WindowSystem.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace rt {

void PreferXWaylandInWaylandSession() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) return;
    if (!qEnvironmentVariableIsSet("DISPLAY")) return;
    // Only a display that answers: a DISPLAY left over from another session must not keep the
    // program off the Wayland one it runs in.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = connection && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    if (reachable) qputenv("QT_QPA_PLATFORM", "xcb");
}

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

namespace {

// Tells the window manager that window belongs to owner.
void MarkTransientFor(QWidget& window, QWidget& owner) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    const xcb_window_t parent = static_cast<xcb_window_t>(owner.winId());
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &parent);
    xcb_flush(x11->connection());
}

}  // namespace

namespace {

// Watches one window for the states it must not stay in.
class ScreenKeeper : public QObject {
public:
    explicit ScreenKeeper(QWidget& window) : QObject(&window), window_(&window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        if (event->type() == QEvent::Show) {
            // Qt's maximise button must find room to grow: a window that keeps its size in
            // a maximised state breaks the protocol. The size is put back at once instead.
            QMetaObject::invokeMethod(this, [this] { Relax(); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::WinIdChange || event->type() == QEvent::PlatformSurface) {
            Watch();
        }
        return false;
    }

private:
    void Relax() {
        if (!window_) return;
        if (window_->maximumSize() == window_->minimumSize() && !window_->minimumSize().isEmpty()) size_ = window_->size();
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        Watch();
    }

    void Watch() {
        QWindow* handle = window_ ? window_->windowHandle() : nullptr;
        if (!handle || handle == watched_) return;
        watched_ = handle;
        connect(handle, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (state == Qt::WindowMaximized || state == Qt::WindowFullScreen)
                QMetaObject::invokeMethod(this, [this] { Restore(); }, Qt::QueuedConnection);
            else if (state == Qt::WindowNoState)
                QMetaObject::invokeMethod(this, [this] { Resize(); }, Qt::QueuedConnection);
            else if (state == Qt::WindowMinimized)
                QMetaObject::invokeMethod(this, [this] { ShowAnew(); }, Qt::QueuedConnection);
        });
    }

    // Only asked for: until the compositor has answered, the window must keep the
    // maximised size it acknowledged.
    // (The window's, not the widget's: the widget would take its old size at once.)
    void Restore() {
        if (window_ && window_->windowHandle()) window_->windowHandle()->setWindowStates(Qt::WindowNoState);
    }

    // Answered: back at its own size.
    void Resize() {
        if (window_ && size_.isValid() && window_->size() != size_ && window_->windowState() == Qt::WindowNoState)
            window_->resize(size_);
    }

    // Wayland has no way back from a minimise but a new window.
    void ShowAnew() {
        if (!window_ || !window_->isVisible()) return;
        window_->hide();
        window_->setWindowState(Qt::WindowNoState);
        window_->show();
    }

    QPointer<QWidget> window_;
    QPointer<QWindow> watched_;
    QSize size_;
};

}  // namespace

namespace {

// Watches the X server's focus changes while its window is shown.
class PassedOverWatch : public QObject, public QAbstractNativeEventFilter {
public:
    PassedOverWatch(QWidget& modal, QWidget* owner) : QObject(&modal), modal_(&modal), owner_(owner) {
        modal.installEventFilter(this);
        qApp->installNativeEventFilter(this);
    }
    ~PassedOverWatch() override { qApp->removeNativeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != modal_) return false;
        // Where the window asked to be and where its client area landed: showing it anew
        // asks for the place that puts the client area back where it is now.
        if (event->type() == QEvent::Hide) focused_ = false;
        if (event->type() == QEvent::Show && !placed_) {
            asked_ = modal_->pos();
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Expose) && !placed_ &&
                   modal_->isVisible() && modal_->testAttribute(Qt::WA_Mapped)) {
            placed_ = true;
            offset_ = modal_->geometry().topLeft() - asked_;
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !modal_) return false;
        const auto* generic = static_cast<const xcb_generic_event_t*>(message);
        if ((generic->response_type & 0x7f) != XCB_FOCUS_IN) return false;
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB ||
            focus->detail == XCB_NOTIFY_DETAIL_POINTER || focus->detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
            focus->detail == XCB_NOTIFY_DETAIL_NONE)
            return false;
        QWidget* focused = QWidget::find(static_cast<WId>(focus->event));
        if (focused && focused->window() == modal_ && !focused_) {
            // Focused: the window manager has placed it, so its owner no longer moves it.
            focused_ = true;
            if (owner_) MarkTransientFor(*modal_, *owner_);
            return false;
        }
        // Until the window has had the focus, a focus elsewhere is not a step past it.
        if (!focused_ || !focused || focused->window() == modal_ || !modal_->isVisible() ||
            QApplication::activeModalWidget() != modal_)
            return false;
        QMetaObject::invokeMethod(this, [this] { ShowAnew(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void ShowAnew() {
        if (!modal_ || !modal_->isVisible() || QApplication::activeModalWidget() != modal_) return;
        const QPoint client = modal_->geometry().topLeft();
        modal_->hide();
        // A new native window knows nothing of the old one's frame, as at the first
        // showing: the same offset then puts the client area back.
        if (QWindow* handle = modal_->windowHandle()) handle->destroy();
        if (placed_) modal_->move(client - offset_);
        modal_->show();
        modal_->activateWindow();
    }

    QPointer<QWidget> modal_;
    QPointer<QWidget> owner_;
    bool placed_ = false;
    bool focused_ = false;
    QPoint asked_;
    QPoint offset_;
};

}  // namespace

namespace {

// Watches a window that a modal one may block, on Wayland.
class BlockedWindowKeeper : public QObject {
public:
    explicit BlockedWindowKeeper(QWidget& window) : QObject(&window), window_(&window) {
        window.installEventFilter(this);
        Watch();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange ||
                                   event->type() == QEvent::PlatformSurface))
            Watch();
        return false;
    }

private:
    void Watch() {
        QWindow* handle = window_ ? window_->windowHandle() : nullptr;
        if (!handle || handle == watched_) return;
        watched_ = handle;
        connect(handle, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (state != Qt::WindowMinimized) {
                shown_ = state;
            } else if (Blocker()) {
                QMetaObject::invokeMethod(this, [this] { ShowAnew(); }, Qt::QueuedConnection);
            }
        });
    }

    QWidget* Blocker() const {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != window_ ? modal : nullptr;
    }

    // Minimised, the window could come back only by the compositor's hand, and its
    // modal window would stay in sight with nothing behind it: both are shown anew,
    // the modal one last, so that it belongs to the window's new surface.
    void ShowAnew() {
        QWidget* modal = Blocker();
        // The state itself tells nothing by now: the compositor's next configure, which
        // has no minimised state to give, may already have put Qt's back.
        if (!window_ || !modal) return;
        window_->hide();
        window_->setWindowState(shown_ == Qt::WindowMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
        window_->show();
        modal->hide();
        if (QWindow* handle = modal->windowHandle()) handle->destroy();
        modal->show();
        modal->activateWindow();
    }

    QPointer<QWidget> window_;
    QPointer<QWindow> watched_;
    Qt::WindowState shown_ = Qt::WindowNoState;
};

}  // namespace

void KeepUpWhileBlocked(QWidget& window) {
    if (!OnWayland() || window.property("tessalyKeptUpWhileBlocked").toBool()) return;
    window.setProperty("tessalyKeptUpWhileBlocked", true);
    new BlockedWindowKeeper(window);
}

void KeepWithinReach(QWidget& modal, QWidget* owner) {
    if (!OnX11() || modal.property("tessalyKeptWithinReach").toBool()) return;
    modal.setProperty("tessalyKeptWithinReach", true);
    new PassedOverWatch(modal, owner);
}

void KeepOnScreen(QWidget& window) {
    if (!OnWayland() || window.property("tessalyKeptOnScreen").toBool()) return;
    window.setProperty("tessalyKeptOnScreen", true);
    new ScreenKeeper(window);
}

}  // namespace rt
