/*
 * Turns sizes held in twips into pixel rectangles: places and scales are worked out in twips and
 * converted only in the returned QRect. Next advances a generator it does not own, so the order of
 * calls decides which rectangles come out.
 */
#include "bench/CollageRects.h"

#include <cmath>

#include "canvas/IntegerHalf.h"
#include "runtime/Random.h"
#include "runtime/Twips.h"

namespace bench {

CollageRects::CollageRects(std::vector<float> widths, std::vector<float> heights, int32_t screenW, int32_t screenH)
    : widths_(std::move(widths)), heights_(std::move(heights)), screenW_(screenW), screenH_(screenH) {}

QRect CollageRects::Next(int j) const {
    const float r1 = rt::rtcRandomNext();
    const float X = float(double(r1) * screenW_ - IntegerHalf(widths_[j]));
    const float r2 = rt::rtcRandomNext();
    const float Y = float(double(r2) * screenH_ - IntegerHalf(heights_[j]));
    const float r3 = rt::rtcRandomNext();
    // Scales go in tenths: a draw of 0.57 gives floor(5.7) / 10 + 0.4, about 0.9.
    const float s = float(std::floor(double(r3) * 10) / 10 + 0.4);
    return QRect(rt::ToPixels(X), rt::ToPixelsY(Y), rt::ToPixels(widths_[j] * s), rt::ToPixelsY(heights_[j] * s));
}

QRect CollageRects::Finishing() const {
    const float W4 = widths_[4], H4 = heights_[4];
    const float X = float(IntegerHalf(double(screenW_) - W4)), Y = float(IntegerHalf(double(screenH_) - H4));
    return QRect(rt::ToPixels(X), rt::ToPixelsY(Y), rt::ToPixels(W4), rt::ToPixelsY(H4));
}

}  // namespace bench
