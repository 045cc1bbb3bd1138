#include "runtime/ModalLoop.h"

#include <QEventLoop>
#include <QPointer>

namespace rt {

void ModalLoop::Run(QObject& owner) {
    QEventLoop loop;
    loop_ = &loop;
    // An unloaded form may already be deleted (deleteLater) when the loop returns,
    // and this with it.
    const QPointer<QObject> alive(&owner);
    loop.exec(QEventLoop::DialogExec);
    if (alive) loop_ = nullptr;
}

void ModalLoop::Quit() {
    if (loop_) loop_->quit();
}

}  // namespace rt
