#include "runtime/DoEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include "runtime/FramePacing.h"

namespace rt {
namespace {

// A box's update() marks only the rectangle it changed and asks its window for a
// repaint later; delivering that request now paints the rectangle and copies it,
// and nothing else, to the screen.
void PresentPainted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

}  // namespace

int rtcDoEvents() {
    PresentPainted();
    WaitForNextFrame();
    // Whatever arrived up to now is handled before returning.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

}  // namespace rt
