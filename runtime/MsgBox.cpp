#include "runtime/MsgBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>

#include "runtime/RefusedStates.h"
#include "runtime/TitleStrip.h"
#include "runtime/WindowSystem.h"

namespace rt {
namespace {
// The window a message belongs to: the modal one if one is open (the selection
// dialog), else the one in front, else the window that is shown.
QWidget* Owner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
        if (w->isModal()) return w;
        if (!shown) shown = w;
    }
    return shown;
}
}  // namespace

int rtcMsgBox(const std::string& text, int style, const std::string& title) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if ((style & 0x70) == vbCritical) icon = QMessageBox::Critical;
    if ((style & 0x70) == vbInformation) icon = QMessageBox::Information;
    QWidget* owner = Owner();
    // Shown over its window, which it keeps from input until it is closed. On X11 the
    // window manager learns the owner once the box is placed (KeepWithinReach): a box
    // mapped with its owner already named may leave no window with the focus when it
    // closes (weston's XWayland).
    QMessageBox box(icon, QString::fromStdString(title), QString(), QMessageBox::Ok, OnX11() ? nullptr : owner);
    // A path is text, whatever it contains: "<b>" or "&amp;" are shown as they are.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    box.setWindowIcon(owner ? owner->windowIcon() : QApplication::windowIcon());
    // Its own loop rather than exec(): a box that must be shown anew (KeepOnScreen) is
    // hidden for a moment, which would end exec() as if it had been answered.
    KeepOnScreen(box);
    KeepWithinReach(box, owner);
    if (OnX11()) RefuseStateChanges(box);
    box.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    if (owner && !box.parentWidget()) {
        box.adjustSize();
        box.move(owner->frameGeometry().center() - box.rect().center());
    }
    if (OnWayland()) {
        // Qt's own Wayland title bar would offer minimise and maximise as well: the box
        // draws its own, with a close box alone, above its unchanged contents.
        box.setWindowFlag(Qt::FramelessWindowHint);
        box.setContentsMargins(0, (new TitleStrip(box))->Height(), 0, 0);
    }
    box.show();
    loop.exec(QEventLoop::DialogExec);
    return vbOK;
}

}  // namespace rt
