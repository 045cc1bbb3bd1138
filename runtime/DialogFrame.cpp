#include "runtime/DialogFrame.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace rt {
namespace {

constexpr Qt::WindowStates kRefused = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

}  // namespace

void DialogFrame::Apply(QWidget& window) {
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes tell the window manager to offer no resizing or maximising.
    on_ = true;
    window.setFixedSize(window.size());
}

void DialogFrame::Resized(QWidget& window) {
    if (on_) window.setFixedSize(window.size());
}

void DialogFrame::StateMayHaveChanged(QWidget& window) {
    if (!on_) return;
    QMetaObject::invokeMethod(&window, [&window] { Undo(window); }, Qt::QueuedConnection);
}

void DialogFrame::Undo(QWidget& window) {
    // A minimised modal dialog would leave the program with no window that takes
    // input; a maximised one would stretch a fixed design. Both are undone.
    if (!(window.windowState() & kRefused)) return;
    window.setWindowState(window.windowState() & ~kRefused);
    if (window.isVisible()) {
        window.show();
        window.raise();
        window.activateWindow();
    }
}

}  // namespace rt
