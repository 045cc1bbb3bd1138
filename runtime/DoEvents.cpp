#include "runtime/DoEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace rt {
namespace {
constexpr qint64 kFrameNanoseconds = 1'000'000'000 / 60;

bool& Pacing() {
    static bool on = true;
    return on;
}
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}

// Waits for the rest of the frame inside an event loop: input is handled, no CPU is burnt.
void WaitForNextFrame() {
    static QElapsedTimer clock;
    static qint64 nextFrame = 0;
    if (!clock.isValid()) clock.start();
    const qint64 now = clock.nsecsElapsed();
    if (nextFrame < now - kFrameNanoseconds) nextFrame = now;  // after a pause, start afresh
    nextFrame += kFrameNanoseconds;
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
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (Hook()) Hook()();
    if (Pacing()) WaitForNextFrame();
    return 0;
}

}  // namespace rt
