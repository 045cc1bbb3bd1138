#include "runtime/DoEvents.h"
#include "runtime/TestSeams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace rt {
namespace {

bool& Pacing() {
    static bool on = true;
    return on;
}
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}

// One frame of the primary screen; 60 Hz where it reports nothing sensible.
qint64 FrameNanoseconds() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    qreal hertz = screen ? screen->refreshRate() : 0;
    if (!(hertz >= 24 && hertz <= 500)) hertz = 60;
    return qint64(1e9 / hertz);
}

// A box's update() marks only the rectangle it changed and asks its window for a
// repaint later; delivering that request now paints the rectangle and copies it,
// and nothing else, to the screen.
void PresentPainted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

// Sleeps in an event loop until the next frame is due: input is handled as it
// arrives and no CPU is burnt. Frames are counted from a steady clock, so the
// time spent painting comes out of the wait.
void WaitForNextFrame() {
    static QElapsedTimer clock;
    static qint64 nextFrame = 0;
    if (!clock.isValid()) clock.start();
    const qint64 frame = FrameNanoseconds();
    const qint64 now = clock.nsecsElapsed();
    if (nextFrame < now - frame) nextFrame = now;  // after a pause (a message box, say), start afresh
    nextFrame += frame;
    const qint64 wait = nextFrame - now;
    if (wait <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(int((wait + 999'999) / 1'000'000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

void SetPacingForTests(bool on) { Pacing() = on; }
void SetDoEventsHookForTests(std::function<void()> hook) { Hook() = std::move(hook); }

int rtcDoEvents() {
    PresentPainted();
    if (Pacing()) WaitForNextFrame();
    // Whatever arrived up to now is handled before returning, paced or not.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (Hook()) Hook()();
    return 0;
}

}  // namespace rt
