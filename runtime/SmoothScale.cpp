#include "runtime/SmoothScale.h"
#include "runtime/BandWorkers.h"
#include "runtime/UsableCores.h"

#include <QPainter>
#include <algorithm>

namespace rt {
namespace {

// Rows [first, last) of the target, whose pixels start at rows, as an image of
// their own: a painter per band, since one image takes one painter at a time.
// Bands never call the target's own members: its non-const ones may detach it.
void DrawBand(uchar* rows, qsizetype bytesPerLine, int width, int first, int last, const QRect& rect,
              const QImage& source) {
    QImage band(rows + first * bytesPerLine, width, last - first, bytesPerLine, QImage::Format_RGB32);
    QPainter painter(&band);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect.translated(0, -first), source);
}

}  // namespace

int SmoothScaleThreads(qint64 pixels) {
    // Handing a band to a worker costs some microseconds: worth it only for big areas.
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
    // One detach, here, before the bands share the memory.
    uchar* const rows = target.bits();
    if (!rows) return false;
    const qsizetype bytesPerLine = target.bytesPerLine();
    const int width = target.width();
    BandWorkers::Run(threads, [&](int k) {
        DrawBand(rows, bytesPerLine, width, clip.top() + int(qint64(clip.height()) * k / threads),
                 clip.top() + int(qint64(clip.height()) * (k + 1) / threads), rect, source);
    });
    return true;
}

}  // namespace rt
