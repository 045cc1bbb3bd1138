#include "runtime/LogicalRect.h"

#include <cmath>

#include "runtime/Twips.h"

namespace rt {

QRect NearestLogical(const QRect& device) {
    const double ratio = DevicePixelRatio();
    // Edges rounded, not sizes: controls that meet in device pixels meet here too.
    const auto edge = [ratio](int v) { return static_cast<int>(std::lround(v / ratio)); };
    const int left = edge(device.x()), top = edge(device.y());
    return QRect(left, top, edge(device.x() + device.width()) - left, edge(device.y() + device.height()) - top);
}

QRect CoveringLogical(const QRect& device) {
    const double ratio = DevicePixelRatio();
    // A tiny tolerance keeps 36.000000001 from counting as beyond 36.
    const auto down = [ratio](int v) { return static_cast<int>(std::floor(v / ratio + 1e-9)); };
    const auto up = [ratio](int v) { return static_cast<int>(std::ceil(v / ratio - 1e-9)); };
    const int left = down(device.x()), top = down(device.y());
    return QRect(left, top, up(device.x() + device.width()) - left, up(device.y() + device.height()) - top);
}

}  // namespace rt
