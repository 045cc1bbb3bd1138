/*
 * Runs a nested event loop inside a handler and counts the waits in progress, so that deletions
 * requested meanwhile are held back until the outermost one ends.
 */
#include "runtime/LocalWait.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <vector>

namespace rt {
namespace {

int& Depth() {
    static int depth = 0;
    return depth;
}

// A QPointer turns null if its object is destroyed earlier, so the flush in Run skips it.
std::vector<QPointer<QObject>>& Held() {
    static std::vector<QPointer<QObject>> held;
    return held;
}

}  // namespace

LocalWait::LocalWait() = default;
LocalWait::~LocalWait() = default;

void LocalWait::Run() {
    if (done_) return;
    QEventLoop loop;
    loop_ = &loop;
    ++Depth();
    loop.exec();
    --Depth();
    loop_ = nullptr;
    // With two nested waits, the inner one leaves the depth at 1 and flushes nothing.
    if (Depth() == 0) {
        // Posted from here, the deletions happen once this handler has returned.
        std::vector<QPointer<QObject>> held = std::move(Held());
        Held().clear();
        for (const QPointer<QObject>& object : held)
            if (object) object->deleteLater();
    }
}

void LocalWait::Done() {
    // Never reset, so each LocalWait serves for one wait.
    done_ = true;
    if (loop_) loop_->quit();
}


void DeleteLater(QObject* object) {
    if (!object) return;
    if (Depth() > 0)
        Held().emplace_back(object);
    else
        object->deleteLater();
}

}  // namespace rt
