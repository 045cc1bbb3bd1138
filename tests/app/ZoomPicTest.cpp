// Rendering slots: sizes rounded half to even, the blue copy's pixels and place,
// and what a rendering of one slot leaves alone.
#include <gtest/gtest.h>

#include <QWidget>

#include "app/vizOdeRodid.h"
#include "support/Stacking.h"
#include "support/TestPictures.h"
#include "runtime/PictureImage.h"
#include "runtime/QtWidget.h"

namespace {

// Joins the names of the two frontmost controls, front first, as the expected strings below list
// them. Both indices are read unchecked, so the form needs at least two stacked controls.
std::string TopTwo(const QWidget& form) {
    const std::vector<std::string> names = testwidgets::Stacking(form);
    return names[0] + " " + names[1];
}

struct Rendering : testing::Test {
    vizOdeRodid w;
    void SetUp() override { w.Load(); }
    // Stores the picture before rendering, because ZoomPic works from what the slot's picSrc holds
    // at the time of the call.
    void Give(int16_t slot, const rt::Picture& picture) {
        w.picSrc(slot).SetPicture(picture);
        w.ZoomPic(0.75f, slot);
    }
};

TEST_F(Rendering, ScaledSizesRoundHalvesToEven) {
    // 102 pixels = 1530 twips -> 1147.5 -> 1148 -> 77 pixels (1147 would give 76).
    // 106 pixels = 1590 twips -> 1192.5 -> 1192 -> 79 pixels (1193 would give 80).
    const struct {
        int sourceHeight;
        float previewHeight;
    } cases[] = {{102, 77 * 15}, {106, 79 * 15}, {240, 180 * 15}, {1, 15}};
    // 240 pixels need no rounding: 3600 twips -> 2700 -> 180 pixels. A single pixel gives 15 ->
    // 11.25 -> 11 twips, which still becomes one whole pixel of 15 twips.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sourceHeight);
        Give(2, testpics::Solid(40, c.sourceHeight, Qt::white));
        EXPECT_FLOAT_EQ(w.picSrc(2).Height(), c.sourceHeight * 15.0f);
        EXPECT_FLOAT_EQ(w.picZoom(2).Height(), c.previewHeight);
        EXPECT_FLOAT_EQ(w.picCol(2).Height(), c.previewHeight);
        // 40 pixels = 600 twips -> 450 -> 30 pixels, whatever the height.
        EXPECT_FLOAT_EQ(w.picZoom(2).Width(), 30 * 15);
    }
}

TEST_F(Rendering, BlueCopyKeepsOnlyTheBlueOfEachPreviewPixel) {
    QImage stripes(4, 4, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(90, 90, 90), qRgb(12, 200, 33)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) stripes.setPixel(x, y, colours[x]);
    // Each source column becomes 100 pixels wide here and 75 in the preview, so x / 75 below gives
    // the index of the stripe: 170 / 75 = 2, the grey one, whose blue 90 is 0x5A.
    Give(1, rt::Picture(stripes.scaled(400, 400)));
    const QImage& preview = rt::WidgetOf(w.picZoom(1)).PersistentImage();
    const QImage& blue = rt::WidgetOf(w.picCol(1)).PersistentImage();
    ASSERT_EQ(blue.size(), QSize(300, 300));
    const struct {
        int x;
        QRgb expected;
    } cases[] = {{10, 0x0000FF}, {100, 0x000000}, {170, 0x00005A}, {290, 0x000021}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(testpics::PixelAt(preview, c.x, 150), colours[c.x / 75] & 0xFFFFFF);
        EXPECT_EQ(testpics::PixelAt(blue, c.x, 150), c.expected);
    }
}

TEST_F(Rendering, BlueCopyTouchesThePreviewsRightEdgeAsReadBack) {
    Give(3, testpics::Solid(101, 50, Qt::white));  // 0.75 x 1515 twips = 1136.25 -> 1136 -> 76 pixels
    EXPECT_FLOAT_EQ(w.picZoom(3).Width(), 76 * 15);
    // The width read back is 76 x 15 = 1140 twips. Placing the copy by the computed 1136 would
    // overlap the preview by 4 twips.
    EXPECT_FLOAT_EQ(w.picCol(3).Left(), w.picZoom(3).Left() + w.picZoom(3).Width());
    EXPECT_FLOAT_EQ(w.picCol(3).Top(), w.picZoom(3).Top());
}

TEST_F(Rendering, ASmallerPictureLeavesNothingOfTheLarger) {
    Give(0, testpics::Solid(400, 300, Qt::red));
    Give(0, testpics::Solid(40, 20, Qt::white));
    const QImage& preview = rt::WidgetOf(w.picZoom(0)).PersistentImage();
    const QImage& blue = rt::WidgetOf(w.picCol(0)).PersistentImage();
    // 40 x 20 pixels = 600 x 300 twips -> 450 x 225 -> 30 x 15 pixels. Both images must shrink to
    // this, or red from the first picture could remain outside the new one.
    ASSERT_EQ(preview.size(), QSize(30, 15));
    ASSERT_EQ(blue.size(), QSize(30, 15));
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 30; ++x) {
            ASSERT_EQ(testpics::PixelAt(preview, x, y), 0xFFFFFFu);
            ASSERT_EQ(testpics::PixelAt(blue, x, y), 0x0000FFu);
        }
    EXPECT_FLOAT_EQ(w.picCol(0).Left(), 30 * 15);
}

TEST_F(Rendering, OneSlotComesToTheFrontAndTheOthersStayAsTheyWere) {
    // The cache keys change when an image is redrawn or replaced, even with equal pixels, so a
    // needless rendering of another slot shows up too.
    auto state = [&](int i) {
        return std::make_tuple(rt::WidgetOf(w.picZoom(i)).geometry(), rt::WidgetOf(w.picCol(i)).geometry(),
                               rt::WidgetOf(w.picZoom(i)).PersistentImage().cacheKey(), rt::WidgetOf(w.picCol(i)).PersistentImage().cacheKey());
    };
    const auto before0 = state(0), before4 = state(4);
    w.ZoomPic(0.75f, 2);
    EXPECT_EQ(TopTwo(rt::WidgetOf(w)), "picCol(2) picZoom(2)");
    EXPECT_EQ(state(0), before0);
    EXPECT_EQ(state(4), before4);
}

TEST_F(Rendering, AHiddenPreviewStaysHiddenWhileItsBlueCopyShows) {
    // Both start hidden, so the rendering itself must show the copy while it leaves the preview's
    // visibility alone.
    w.picZoom(1).SetVisible(false);
    w.picCol(1).SetVisible(false);
    w.ZoomPic(0.75f, 1);
    EXPECT_FALSE(w.picZoom(1).Visible());
    EXPECT_TRUE(w.picCol(1).Visible());
}

TEST_F(Rendering, AllSlotsRenderInOrderWithSlotFourOnTop) {
    // Slot 0 goes to the front first, so slot 4 on top afterwards is the work of the call with -1,
    // which renders all slots.
    w.ZoomPic(0.75f, 0);
    w.ZoomPic(0.75f, -1);
    EXPECT_EQ(TopTwo(rt::WidgetOf(w)), "picCol(4) picZoom(4)");
}

}  // namespace
