#include "runtime/DialogFrame.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "runtime/TitleStrip.h"
#include "runtime/WindowSystem.h"

namespace rt {
namespace {

constexpr Qt::WindowStates kRefused = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

}  // namespace

void DialogFrame::Apply(QWidget& window) {
    const QSize client = window.size();
    if (OnWayland()) {
        window.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        // Its close box closes the window as the desktop's would: through closeEvent.
        titleHeight_ = (new TitleStrip(window))->Height();
        client_ = new QWidget(&window);
        client_->setObjectName(QStringLiteral("tessalyClientArea"));
    } else {
        window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    }
    on_ = true;
    Resize(window, client);
}

void DialogFrame::Resize(QWidget& window, const QSize& client) {
    const QSize size(client.width(), client.height() + titleHeight_);
    // Equal minimum and maximum sizes tell the window manager to offer no resizing or maximising.
    if (on_) window.setFixedSize(size); else window.resize(size);
    if (client_) client_->setGeometry(0, titleHeight_, client.width(), client.height());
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
