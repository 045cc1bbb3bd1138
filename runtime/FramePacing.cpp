#include "runtime/FramePacing.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace rt {
namespace {

// One frame of the primary screen; 60 Hz where it reports nothing sensible.
qint64 FrameNanoseconds() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    qreal hertz = screen ? screen->refreshRate() : 0;
    if (!(hertz >= 24 && hertz <= 500)) hertz = 60;
    return qint64(1e9 / hertz);
}

}  // namespace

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

}  // namespace rt
