#pragma once
// Reports when the first window has been painted: the moment (CLOCK_MONOTONIC,
// nanoseconds) goes to stdout and the process ends. The report waits for the
// paint to have been flushed: a zero timer runs only after the repaint is done.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace bench {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            seen_ = true;
            const QSize size = static_cast<QWidget*>(watched)->size();
            std::fprintf(stderr, "first paint of a %d x %d window\n", size.width(), size.height());
            QTimer::singleShot(0, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

}  // namespace bench
