// Picture boxes: the persistent image, painting with raster operations, twips.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "runtime/PictureBox.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureImage.h"
#include "runtime/ResolveColour.h"
#include "runtime/Twips.h"
#include "runtime/QtWidget.h"
#include "support/TestPictures.h"

namespace {

// Drives rt::PictureBox through its properties and reads back the pixels of its persistent image.
// BoxFixture makes a blue box of 10 x 8 pixels; sizes and places are given in twips, 15 to a
// pixel, so 150 by 120 covers it whole. An untouched pixel reads 0x0000FF, as BackColor keeps blue
// in its third byte. The remaining tests cover twips, system colours, automatic sizing and mouse
// events, without the fixture.
constexpr uint32_t kBlue = 0x00FF0000;  // 0x00BBGGRR

struct BoxFixture : testing::Test {
    QWidget form;
    rt::PictureBox* box = new rt::PictureBox(rt::InWidget(&form));
    void SetUp() override {
        box->SetAutoRedraw(true);
        box->SetBackColor(kBlue);
        box->Move(0, 0, 10 * 15, 8 * 15);
    }
    // Reads the image the box keeps, not the screen, so the form need not be shown.
    QRgb At(int x, int y) const { return testpics::PixelAt(rt::WidgetOf(*box).PersistentImage(), x, y); }
};

TEST(Twips, FifteenPerPixelAtNinetySixDpi) {
    EXPECT_DOUBLE_EQ(rt::TwipsPerPixelX(), 15.0);
    // 1147 / 15 is 76.47 and 1148 / 15 is 76.53, so these two values show rounding to the nearest
    // pixel rather than cutting off.
    EXPECT_EQ(rt::ToPixels(1147), 76);
    EXPECT_EQ(rt::ToPixels(1148), 77);
    EXPECT_FLOAT_EQ(rt::ToTwips(240), 3600.0f);
}

TEST(SystemColours, ResolveToConcreteColours) {
    EXPECT_EQ(rt::ResolveColour(0x00FF0000).rgb() & 0xFFFFFF, 0x0000FFu);  // blue is the third byte
    EXPECT_EQ(rt::ResolveColour(0x000000FF).rgb() & 0xFFFFFF, 0xFF0000u);
    // This constant names a system colour instead of giving its bytes; it must resolve to this
    // fixed teal whatever the desktop's theme.
    EXPECT_EQ(rt::ResolveColour(rt::kDesktopColour).rgb() & 0xFFFFFF, 0x008080u);
}

// A blue box ANDed with a picture keeps only the picture's blue channel.
struct AndCase {
    const char* name;
    QRgb source;
    QRgb expected;
};

TEST_F(BoxFixture, SrcAndKeepsOnlyTheBlueChannel) {
    // The box reads 0x0000FF, so the AND leaves the low byte: 0x5AA53C becomes 0x00003C. The greys
    // show that blue comes through unscaled.
    const AndCase cases[] = {
        {"white", qRgb(255, 255, 255), qRgb(0, 0, 255)},
        {"yellow", qRgb(255, 255, 0), qRgb(0, 0, 0)},
        {"grey 77", qRgb(77, 77, 77), qRgb(0, 0, 77)},
        {"grey 200", qRgb(200, 200, 200), qRgb(0, 0, 200)},
        {"odd bits", qRgb(0x5A, 0xA5, 0x3C), qRgb(0, 0, 0x3C)},
    };
    for (const AndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning the empty picture brings back plain blue. Without it the ANDs would pile up:
        // after yellow the box is black, and each later row would stay black.
        box->SetPicture(rt::LoadPicture());
        box->PaintPicture(testpics::Solid(10, 8, QColor(c.source)), 0, 0, 150, 120, rt::SRCAND);
        // qRgb sets the alpha byte to 255 and At returns none, so expected is masked before
        // comparing.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) ASSERT_EQ(At(x, y), c.expected & 0xFFFFFF) << x << "," << y;
    }
}

TEST_F(BoxFixture, ScaledSrcAndIsExactToo) {
    // Shrinking must not blend neighbours: every result is one source pixel ANDed.
    const QImage gradient = testpics::Gradient(47, 33);
    box->PaintPicture(rt::Picture(gradient), 0, 0, 150, 120, rt::SRCAND);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const QRgb got = At(x, y);
            // The blue background has no red or green bits, so an exact AND cannot produce any.
            ASSERT_EQ(qRed(got), 0);
            ASSERT_EQ(qGreen(got), 0);
            bool found = false;
            // The whole source is searched, so the test does not fix which pixel the scaling
            // picks, just that the value is a real one and not an average.
            for (int sy = 0; sy < 33 && !found; ++sy)
                for (int sx = 0; sx < 47 && !found; ++sx) found = qBlue(gradient.pixel(sx, sy)) == qBlue(got);
            ASSERT_TRUE(found) << "blue " << qBlue(got) << " is not in the source";
        }
}

TEST_F(BoxFixture, PaintingIsClippedToTheBox) {
    // Red covers columns and rows -2 to 1, so (1, 1) is its last visible pixel. Green covers
    // columns 8 to 11 and rows 6 to 9, so (7, 5) stays blue.
    box->PaintPicture(testpics::Solid(4, 4, Qt::red), -2 * 15, -2 * 15, 4 * 15, 4 * 15, rt::SRCCOPY);
    box->PaintPicture(testpics::Solid(4, 4, Qt::green), 8 * 15, 6 * 15, 4 * 15, 4 * 15, rt::SRCCOPY);
    EXPECT_EQ(At(0, 0), 0xFF0000u);
    EXPECT_EQ(At(1, 1), 0xFF0000u);
    EXPECT_EQ(At(2, 2), 0x0000FFu);
    EXPECT_EQ(At(9, 7), 0x00FF00u);
    EXPECT_EQ(At(7, 5), 0x0000FFu);
    // Painting past the edge must cut the picture, not enlarge the image.
    EXPECT_EQ(rt::WidgetOf(*box).PersistentImage().size(), QSize(10, 8));
}

TEST_F(BoxFixture, StretchedCopyFillsTheWholeRectangle) {
    box->PaintPicture(testpics::Solid(3, 2, Qt::white), 15, 15, 6 * 15, 4 * 15, rt::SRCCOPY);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // 15 twips is one pixel, so the white rectangle starts at (1, 1) and fills columns 1
            // to 6 and rows 1 to 4.
            const bool inside = x >= 1 && x < 7 && y >= 1 && y < 5;
            ASSERT_EQ(At(x, y), inside ? 0xFFFFFFu : 0x0000FFu) << x << "," << y;
        }
}

TEST_F(BoxFixture, AssigningAPictureLosesWhatWasPainted) {
    box->PaintPicture(testpics::Solid(10, 8, Qt::red), 0, 0, 150, 120, rt::SRCCOPY);
    // The new picture is smaller than the box. Beyond its 4 x 3 corner BackColor must show, not
    // the red painted before.
    box->SetPicture(testpics::Solid(4, 3, Qt::green));
    EXPECT_EQ(At(0, 0), 0x00FF00u);
    EXPECT_EQ(At(3, 2), 0x00FF00u);
    EXPECT_EQ(At(4, 2), 0x0000FFu);
    EXPECT_EQ(At(9, 7), 0x0000FFu);
    box->SetPicture(rt::LoadPicture());
    EXPECT_EQ(At(0, 0), 0x0000FFu);
}

TEST_F(BoxFixture, GrowingFillsTheNewAreaWithTheBackColour) {
    box->PaintPicture(testpics::Solid(10, 8, Qt::red), 0, 0, 150, 120, rt::SRCCOPY);
    // Width and height change in two steps, so the red pixels have to survive two resizes. Column
    // 10 is new from the first and row 8 from the second.
    box->SetWidth(14 * 15);
    box->SetHeight(9 * 15);
    ASSERT_EQ(rt::WidgetOf(*box).PersistentImage().size(), QSize(14, 9));
    EXPECT_EQ(At(9, 7), 0xFF0000u);
    EXPECT_EQ(At(10, 7), 0x0000FFu);
    EXPECT_EQ(At(9, 8), 0x0000FFu);
    EXPECT_FLOAT_EQ(box->Width(), 210.0f);
    EXPECT_FLOAT_EQ(box->Height(), 135.0f);
}

TEST_F(BoxFixture, ItsOwnImageBecomesItsPictureWithoutCopying) {
    box->PaintPicture(testpics::Solid(10, 8, Qt::red), 0, 0, 150, 120, rt::SRCCOPY);
    const rt::Picture image = box->Image();
    box->SetPicture(image);
    EXPECT_TRUE(box->Picture().SameObject(image));
    // Equal cache keys mean both images share the same pixel data, so nothing was copied.
    EXPECT_EQ(rt::WidgetOf(*box).PersistentImage().cacheKey(), image.Pixels().cacheKey());
    // Painting afterwards leaves the picture as it was.
    box->PaintPicture(testpics::Solid(1, 1, Qt::green), 0, 0, 150, 120, rt::SRCCOPY);
    // The paint changed the box to green; the picture keeps its red because the box stopped
    // sharing pixels before it was drawn on.
    EXPECT_EQ(testpics::PixelAt(image.Pixels(), 0, 0), 0xFF0000u);
    EXPECT_EQ(At(0, 0), 0x00FF00u);
}

TEST_F(BoxFixture, ClearPartsOfAPictureShowTheBackColour) {
    QImage clear(2, 1, QImage::Format_ARGB32);
    clear.setPixel(0, 0, qRgba(0, 0, 0, 0));
    clear.setPixel(1, 0, qRgba(255, 255, 0, 255));
    // 30 by 15 twips is 2 x 1 pixels, so each source pixel lands on one pixel of the box without
    // scaling.
    box->PaintPicture(rt::Picture(clear.convertToFormat(QImage::Format_ARGB32_Premultiplied)), 0, 0, 30, 15,
                      rt::SRCCOPY);
    EXPECT_EQ(At(0, 0), 0x0000FFu);
    EXPECT_EQ(At(1, 0), 0xFFFF00u);
}

TEST(PictureBox, AutoSizeTakesThePicturesSize) {
    QWidget form;
    rt::PictureBox box(rt::InWidget(&form));
    box.SetAutoSize(true);
    // Asks for 320 x 240 pixels; the picture assigned next must override that with its own 47 x
    // 33.
    box.Move(100, 200, 4800, 3600);
    box.SetPicture(testpics::Solid(47, 33, Qt::white));
    EXPECT_FLOAT_EQ(box.Width(), 47 * 15.0f);
    EXPECT_FLOAT_EQ(box.Height(), 33 * 15.0f);
    EXPECT_FLOAT_EQ(box.Left(), 105.0f);  // 100 twips is the nearest whole pixel, 7
    EXPECT_FLOAT_EQ(box.Top(), 195.0f);   // 200 twips: 13 pixels
}

TEST(PictureBox, MouseButtonsArriveAsOneTwoAndFour) {
    QWidget form;
    rt::PictureBox box(rt::InWidget(&form));
    box.Move(0, 0, 300, 300);
    std::vector<int> buttons;
    float x = -1, y = -1;
    int clicks = 0;
    box.onMouseDown = [&](int16_t b, int16_t, float px, float py) {
        buttons.push_back(b);
        x = px, y = py;
    };
    box.onClick = [&] { ++clicks; };
    // mouseClick sends a press and a release, so each call should reach both onMouseDown and
    // onClick.
    QTest::mouseClick(rt::WidgetOf(&box), Qt::LeftButton, {}, QPoint(3, 4));
    QTest::mouseClick(rt::WidgetOf(&box), Qt::RightButton, {}, QPoint(3, 4));
    QTest::mouseClick(rt::WidgetOf(&box), Qt::MiddleButton, {}, QPoint(3, 4));
    // The buttons are separate bits, which is why the middle one is 4 and not 3.
    EXPECT_EQ(buttons, (std::vector<int>{1, 2, 4}));
    // Handlers receive twips: pixel (3, 4) becomes 45 and 60.
    EXPECT_FLOAT_EQ(x, 45.0f);
    EXPECT_FLOAT_EQ(y, 60.0f);
    // The right and middle buttons raise onClick as well as the left.
    EXPECT_EQ(clicks, 3);
}

}  // namespace
