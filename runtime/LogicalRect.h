#pragma once
// Logical (device-independent) rectangles for rectangles of whole device pixels,
// at the primary screen's device pixel ratio (runtime/Twips.h).
#include <QRect>

namespace rt {

// The logical rectangle whose edges are nearest to the device rectangle's.
QRect NearestLogical(const QRect& device);
// The smallest logical rectangle that covers the device rectangle.
QRect CoveringLogical(const QRect& device);

}  // namespace rt
