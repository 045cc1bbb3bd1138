#include "runtime/SmoothScale.h"
#include "runtime/TestSeams.h"

#include <sched.h>

#include <QPainter>
#include <algorithm>
#include <thread>
#include <vector>

namespace rt {
namespace {

int& CoresForTests() {
    static int cores = 0;
    return cores;
}

int UsableCores() {
    if (CoresForTests() > 0) return CoresForTests();
    static const int cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
        return std::max(1, int(std::thread::hardware_concurrency()));
    }();
    return cores;
}

// Rows [first, last) of target as an image of their own: a painter per band,
// since one image takes one painter at a time.
void DrawBand(QImage& target, int first, int last, const QRect& rect, const QImage& source) {
    QImage band(target.scanLine(first), target.width(), last - first, target.bytesPerLine(), target.format());
    QPainter painter(&band);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect.translated(0, -first), source);
}

}  // namespace

void SetUsableCoresForTests(int cores) { CoresForTests() = cores; }

int SmoothScaleThreads(qint64 pixels) {
    // Starting a thread costs tens of microseconds: worth it only for big areas.
    constexpr qint64 kPixelsPerThread = 256 * 1024;
    const qint64 wanted = std::max<qint64>(1, pixels / kPixelsPerThread);
    return int(std::min<qint64>({wanted, std::max(1, UsableCores() / 2), 8}));
}

bool DrawSmoothScaled(QImage& target, const QRect& rect, const QImage& source) {
    if (target.format() != QImage::Format_RGB32 || source.hasAlphaChannel() || source.isNull()) return false;
    const QRect clip = rect.intersected(target.rect());
    if (clip.isEmpty()) return false;
    const int threads = std::min(SmoothScaleThreads(qint64(clip.width()) * clip.height()), clip.height());
    if (threads < 2) return false;
    target.detach();  // before the bands share its memory
    if (target.isNull()) return false;
    const auto band = [&](int k) {
        DrawBand(target, clip.top() + int(qint64(clip.height()) * k / threads),
                 clip.top() + int(qint64(clip.height()) * (k + 1) / threads), rect, source);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int k = 1; k < threads; ++k) helpers.emplace_back(band, k);
    band(0);
    for (std::thread& helper : helpers) helper.join();
    return true;
}

}  // namespace rt
