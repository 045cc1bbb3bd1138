// A picture box's persistent image on its own, without any window: BackColor,
// redrawing, growing, and painting with SRCCOPY and SRCAND, clipped.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "runtime/PersistentImage.h"
#include "runtime/PictureImage.h"
#include "support/TestPictures.h"

namespace {

using testpics::PixelAt;

// Redraws, resizes and paints an rt::PersistentImage and reads the result back pixel by pixel. The
// fixture gives each test a fresh image with a blue BackColor; Redraw then gives it a size, which
// Paint and Resize work on. BackColor holds blue in its third byte while PixelAt returns red
// there, so this value reads back as 0x0000FF. That number in an expectation therefore means
// background showing.
constexpr uint32_t kBlueBackColor = 0x00FF0000;  // 0x00BBGGRR

// A picture whose pixel (x, y) is colour(x, y).
rt::Picture Made(int width, int height, const std::function<QRgb(int, int)>& colour,
                 QImage::Format format = QImage::Format_RGB32) {
    // A new QImage has undefined pixels, so the loops below set every one of them.
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, colour(x, y));
    return rt::Picture(image);
}

struct Image : testing::Test {
    rt::PersistentImage image;
    // BackColor is set while the image is still null; the Redraw that comes later must use it.
    void SetUp() override { image.SetBackColor(kBlueBackColor); }
};

TEST_F(Image, RedrawIsBackColorCoveredByThePictureAtTheCorner) {
    EXPECT_TRUE(image.IsNull());
    image.Redraw(QSize(6, 4), testpics::Solid(2, 3, Qt::red));
    ASSERT_EQ(image.Size(), QSize(6, 4));
    // The 2 x 3 picture covers (1, 2), but (2, 2) and (1, 3) lie outside it and show BackColor.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelAt(image.Pixels(), x, y), x < 2 && y < 3 ? 0xFF0000u : 0x0000FFu) << x << "," << y;
}

TEST_F(Image, GrowingFillsTheNewAreaAndKeepsWhatWasPainted) {
    image.Redraw(QSize(3, 2), rt::Picture());
    // (2, 1) is the last pixel of the 3 x 2 image, so it would move if growing kept the old row
    // length.
    image.Paint(testpics::Solid(1, 1, Qt::green), QRect(2, 1, 1, 1), rt::SRCCOPY);
    image.Resize(QSize(5, 4));
    ASSERT_EQ(image.Size(), QSize(5, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(image.Pixels(), x, y), x == 2 && y == 1 ? 0x00FF00u : 0x0000FFu) << x << "," << y;
    // Shrinking cuts; growing again brings BackColor, not the old pixels.
    image.Resize(QSize(2, 2));
    // This brings back column 2, whose pixel (2, 1) was green before the cut.
    image.Resize(QSize(3, 2));
    EXPECT_EQ(PixelAt(image.Pixels(), 2, 1), 0x0000FFu);
}

TEST_F(Image, AStretchedAndIsExactPerPixelAndClipped) {
    // Destination columns 0x00FF00FF and 0x00F0F0F0; source 2 x 2 of four colours, stretched to 4 x 4 at (-1, -1).
    image.Redraw(QSize(3, 3), Made(3, 3, [](int x, int) { return x % 2 ? 0xFFF0F0F0 : 0xFFFF00FF; }));
    const QRgb source[2][2] = {{0xFF123456, 0xFFABCDEF}, {0xFF0F0F0F, 0xFFFFFFFF}};
    // Each source pixel covers 2 x 2, and the offset of -1 cuts off the first row and column.
    // Column x thus takes source column (x + 1) / 2: 0, 1, 1 for x = 0, 1, 2.
    image.Paint(Made(2, 2, [&](int x, int y) { return source[y][x]; }), QRect(-1, -1, 4, 4), rt::SRCAND);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const QRgb under = x % 2 ? 0xF0F0F0 : 0xFF00FF;
            const QRgb over = source[(y + 1) / 2][(x + 1) / 2] & 0xFFFFFF;
            // At (0, 0) this is 0xFF00FF & 0x123456 = 0x120056. Smoothing while stretching would
            // mix source bits and break the equality.
            EXPECT_EQ(PixelAt(image.Pixels(), x, y), under & over) << x << "," << y;
        }
}

TEST_F(Image, AnAndOverTheWholeBlankImageIsTheSourceAndBackColor) {
    image.Redraw(QSize(4, 4), rt::Picture());
    // BackColor reads 0x0000FF, so the AND drops the varying red and green and leaves blue: 0xC8
    // at x = 0, 0xCB at x = 3.
    image.Paint(Made(4, 4, [](int x, int y) { return qRgb(x * 60, y * 60, 0xC8 + x); }), QRect(0, 0, 4, 4), rt::SRCAND);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(image.Pixels(), x, y), uint32_t(0xC8 + x)) << x << "," << y;
}

TEST_F(Image, ClearPartsOfACopyShowBackColor) {
    image.Redraw(QSize(2, 1), testpics::Solid(2, 1, Qt::white));
    // Pixel 0 is fully clear. It must show BackColor, neither its own black nor the white that was
    // there before.
    image.Paint(Made(2, 1, [](int x, int) { return x ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 0, 0); }, QImage::Format_ARGB32),
                QRect(0, 0, 2, 1), rt::SRCCOPY);
    EXPECT_EQ(PixelAt(image.Pixels(), 0, 0), 0x0000FFu);
    EXPECT_EQ(PixelAt(image.Pixels(), 1, 0), 0xFF0000u);
}

TEST_F(Image, APictureMadeOfItsPixelsIsKnownAsItsOwn) {
    image.Redraw(QSize(2, 2), rt::Picture());
    const rt::Picture own(image.Pixels());
    EXPECT_TRUE(image.Holds(own.Pixels()));
    // copy() has equal pixels in separate memory, so Holds goes by identity and not by colour.
    EXPECT_FALSE(image.Holds(own.Pixels().copy()));
    // A paint after that leaves the picture as it was.
    image.Paint(testpics::Solid(2, 2, Qt::red), QRect(0, 0, 2, 2), rt::SRCCOPY);
    // The picture shared its pixels with the image until the paint, which must therefore have
    // worked on a copy.
    EXPECT_EQ(PixelAt(own.Pixels(), 0, 0), 0x0000FFu);
    EXPECT_EQ(PixelAt(image.Pixels(), 0, 0), 0xFF0000u);
}

}  // namespace
