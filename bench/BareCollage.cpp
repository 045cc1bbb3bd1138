/*
 * Measures a plain QPainter collage: pictures go into an image held in memory, and the window
 * shows copies of the changed parts. Run draws a picture, marks its rectangle for update and
 * delivers that request, so paintEvent copies the pixels out before the frame wait begins.
 * FrameClock then spends the rest of the frame in a nested event loop. ShowAtSize should come
 * before Run, which clips to the window's current size.
 */
#include "bench/BareCollage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace bench {
namespace {

// One display frame after the last, counted from a steady clock; after a pause
// it starts afresh. The same rule as the program's pacing, written out here so
// that the baseline uses nothing of the program.
class FrameClock {
public:
    void WaitForNextFrame() {
        if (!clock_.isValid()) clock_.start();
        const QScreen* screen = QGuiApplication::primaryScreen();
        qreal hertz = screen ? screen->refreshRate() : 0;
        // Written as a negation so that NaN falls back to 60 too, as does the 0 used when there is
        // no screen.
        if (!(hertz >= 24 && hertz <= 500)) hertz = 60;
        const qint64 frame = qint64(1e9 / hertz);
        const qint64 now = clock_.nsecsElapsed();
        // More than a frame late restarts from now; a smaller delay is kept and shortens the next
        // wait.
        if (next_ < now - frame) next_ = now;
        next_ += frame;
        const qint64 wait = next_ - now;
        if (wait <= 0) return;
        QEventLoop loop;
        // Rounds up to whole milliseconds: 16,666,666 ns waits 17 ms. The excess doesn't add up,
        // since next_ advances by exact frames.
        QTimer::singleShot(int((wait + 999'999) / 1'000'000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    QElapsedTimer clock_;
    qint64 next_ = 0;
};

}  // namespace

BareCollage::BareCollage(QSize screen, QRgb desktop) : canvas_(screen, QImage::Format_RGB32), desktop_(desktop) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    canvas_.fill(desktop_);
}

bool BareCollage::ShowAtSize(QSize size) {
    showMaximized();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (windowHandle() && windowHandle()->isExposed() && this->size() == size) return true;
        QThread::msleep(2);
    }
    return false;
}

int BareCollage::Run(const std::vector<QImage>& copies, const CollageRects& rects, int count,
                     PaintToPresent& timing, std::vector<QRect>* painted) {
    FrameClock frames;
    canvas_.fill(desktop_);
    update();
    QPainter painter(&canvas_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const auto paint = [&](const QImage& source, const QRect& target) {
        const QRect shown = target.intersected(rect());
        // A picture wholly outside the window causes no update, so its timing must not start.
        if (!shown.isEmpty()) timing.PaintStarts();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != source.size());
        painter.drawImage(target, source);
        update(shown);
        // Records the unclipped rectangle, even for pictures out of view.
        if (painted) painted->push_back(target);
    };
    for (int n = 0; n < count; ++n) {
        // Needs at least five copies; n = 7 takes copy 2.
        paint(copies[size_t(n % 5)], rects.Next(n % 5));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        frames.WaitForNextFrame();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    paint(copies[4], rects.Finishing());
    return count + 1;
}

void BareCollage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect dirty = event->rect();
    painter.drawImage(dirty.topLeft(), canvas_, dirty);
}

}  // namespace bench
