// Paints made ahead: a count of those a persistent image took instead of painting.
#include <atomic>

#include "runtime/PreparedPaints.h"
#include "support/TestSeams.h"
#include "support/seams/Wrap.h"

namespace rt {
namespace {

std::atomic<int> taken{0};

}  // namespace

int PreparedPaintsTakenForTests() { return taken; }

}  // namespace rt

// rt::PreparedPaints::Take(const QImage&, QSize, RasterOp, QRgb)
TESSALY_WRAP(std::optional<QImage>, _ZN2rt14PreparedPaints4TakeERK6QImage5QSizeNS_8RasterOpEj,
             (const QImage& source, QSize size, rt::RasterOp op, QRgb background)) {
    std::optional<QImage> made =
        TESSALY_REAL(_ZN2rt14PreparedPaints4TakeERK6QImage5QSizeNS_8RasterOpEj)(source, size, op, background);
    if (made) ++rt::taken;
    return made;
}
