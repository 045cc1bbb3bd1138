// The pixel loops of the preview and the blue copy: exact area averages and an
// exact AND. Built twice: as the program has them (SSE2 on x86) and portable.
#include <gtest/gtest.h>

#include <QImage>

#include "runtime/PixelKernels.h"

namespace {

TEST(Shrink, EachPixelIsTheAverageOfTheAreaItCovers) {
    // 48 x 16 source of scattered bytes, alpha too, so that the sums meet every
    // remainder the rounding sees: the target is 36 x 12.
    constexpr int kW = 48, kH = 16;
    QImage source(kW, kH, QImage::Format_ARGB32);
    uint32_t state = 12345;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            state = state * 1664525u + 1013904223u;
            source.setPixel(x, y, state);
        }
    QImage target(kW * 3 / 4, kH * 3 / 4, QImage::Format_ARGB32);
    target.fill(0);
    rt::ShrinkToThreeQuarters(source.constBits(), size_t(source.bytesPerLine()), kW, kH, target.bits(),
                              size_t(target.bytesPerLine()));
    const int weights[3][4] = {{3, 1, 0, 0}, {0, 2, 2, 0}, {0, 0, 1, 3}};
    for (int ty = 0; ty < target.height(); ++ty)
        for (int tx = 0; tx < target.width(); ++tx) {
            int sum[4] = {};
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const QRgb p = source.pixel((tx / 3) * 4 + sx, (ty / 3) * 4 + sy);
                    const int w = weights[ty % 3][sy] * weights[tx % 3][sx];
                    sum[0] += w * qRed(p), sum[1] += w * qGreen(p), sum[2] += w * qBlue(p), sum[3] += w * qAlpha(p);
                }
            ASSERT_EQ(target.pixel(tx, ty),
                      qRgba((sum[0] + 8) >> 4, (sum[1] + 8) >> 4, (sum[2] + 8) >> 4, (sum[3] + 8) >> 4))
                << tx << "," << ty;
        }
}

TEST(AndWithColour, KeepsOnlyTheColoursBitsAndLeavesTheRestOfTheTarget) {
    QImage source(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) source.setPixel(x, y, qRgba(x * 50, 200 - y * 60, 0xA5 + x, 0xFF));
    QImage target(6, 3, QImage::Format_ARGB32);
    target.fill(0x12345678);
    rt::AndWithColour(source.constBits(), size_t(source.bytesPerLine()), 0xFF0000F0u, 5, 3, target.bits(),
                      size_t(target.bytesPerLine()));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(target.pixel(x, y), source.pixel(x, y) & 0xFF0000F0u) << x << "," << y;
        EXPECT_EQ(target.pixel(5, y), 0x12345678u);
    }
}

}  // namespace
