// The program on a 1920 x 1080 pixel screen at the scale CTest gives in
// QT_SCALE_FACTOR (1, 2, 1.25 or 1.5): twips are counted in device pixels, a
// picture's pixel is a screen pixel, and the canvas is the screen's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/vizOdeRodid.h"
#include "dialog/frmSelImage.h"
#include "runtime/QtWidget.h"
#include "runtime/App.h"
#include "runtime/MsgBox.h"
#include "runtime/Screen.h"
#include "runtime/Twips.h"
#include "support/TestSeams.h"
#include "support/TestPictures.h"

namespace {

// Before main creates the application: a 1920 x 1080 screen of 96 dpi.
const bool kScreenChosen = [] {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" SCALE_TEST_SCREEN_CONFIG, 1);
    return true;
}();

struct Scale {
    const char* factor;   // QT_SCALE_FACTOR
    double ratio;
    double twipsPerPixel;  // 1440 / (96 dpi x factor)
    float screenWidth, screenHeight;  // 1920 x 1080 device pixels in twips
};

constexpr Scale kScales[] = {
    {"1", 1, 15, 28800, 16200},
    {"2", 2, 7.5, 14400, 8100},
    {"1.25", 1.25, 12, 23040, 12960},
    {"1.5", 1.5, 10, 19200, 10800},
};

const Scale& CurrentScale() {
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    for (const Scale& s : kScales)
        if (factor && std::strcmp(factor, s.factor) == 0) return s;
    return kScales[0];
}

// Twips of the design to whole device pixels, a half rounded up.
int Device(double twips) { return int(std::floor(twips / CurrentScale().twipsPerPixel + 0.5)); }

constexpr float kZoomLeft[] = {0, 1200, 2400, 3600, 4800};
constexpr float kZoomTop[] = {1530, 1170, 795, 435, 60};

TEST(ScaledTwips, ArePerDevicePixel) {
    ASSERT_TRUE(kScreenChosen);
    const Scale& s = CurrentScale();
    SCOPED_TRACE(s.factor);
    EXPECT_DOUBLE_EQ(rt::Screen::TwipsPerPixelX(), s.twipsPerPixel);
    EXPECT_DOUBLE_EQ(rt::Screen::TwipsPerPixelY(), s.twipsPerPixel);
    EXPECT_FLOAT_EQ(rt::Screen::Width(), s.screenWidth);
    EXPECT_FLOAT_EQ(rt::Screen::Height(), s.screenHeight);
    EXPECT_FLOAT_EQ(rt::ToTwips(240), float(240 * s.twipsPerPixel));
    // Twips between two device pixels go to the nearer one, a half up.
    for (const double twips : {60.0, 435.0, 795.0, 1170.0, 1530.0, 3495.0, 8790.0, 10140.0}) {
        SCOPED_TRACE(twips);
        EXPECT_EQ(rt::ToPixels(twips), Device(twips));
    }
}

// Windows are placed and sized in logical pixels: the nearest to the twips'
// device pixels, so within half a logical pixel of them.
TEST(ScaledForms, TakeTheirDesignedSizeAndPlaceInDevicePixels) {
    const double ratio = CurrentScale().ratio;
    vizOdeRodid w;  // not loaded: the restored size as designed
    EXPECT_NEAR(rt::WidgetOf(w).width() * ratio, Device(8790), ratio / 2);
    EXPECT_NEAR(rt::WidgetOf(w).height() * ratio, Device(10140), ratio / 2);
    frmSelImage dialog(w);
    EXPECT_NEAR(rt::WidgetOf(dialog).width() * ratio, Device(5595), ratio / 2);
    EXPECT_NEAR(rt::WidgetOf(dialog).height() * ratio, Device(3570), ratio / 2);
    dialog.Move(2400, 795);
    EXPECT_NEAR(rt::WidgetOf(dialog).x() * ratio, Device(2400), ratio / 2);
    EXPECT_NEAR(rt::WidgetOf(dialog).y() * ratio, Device(795), ratio / 2);
}

class ScaledWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kScreenChosen);
        ASSERT_TRUE(folder_.isValid());
        rt::App::SetPathForTests(folder_.path().toStdString());
        rt::SetMessageBoxHandlerForTests([this](const std::string& text, int, const std::string&) {
            messages.push_back(text);
        });
        w_ = std::make_unique<vizOdeRodid>();
        w_->Load();
    }
    void TearDown() override {
        w_.reset();
        rt::SetMessageBoxHandlerForTests(nullptr);
        rt::App::SetPathForTests("");
    }
    vizOdeRodid& w() { return *w_; }
    QString SavedFile() const { return folder_.path() + "/Tessaly.bmp"; }

    // What the window shows, one pixel per device pixel: the window and its
    // boxes painted as for the screen, into an image of the device pixel ratio.
    QImage Screenshot() {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(rt::WidgetOf(&w())));
        const QImage shot = rt::WidgetOf(w()).grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), CurrentScale().ratio);
        return shot;
    }

    std::vector<std::string> messages;

private:
    QTemporaryDir folder_;
    std::unique_ptr<vizOdeRodid> w_;
};

// Restored, the window is centred as it is drawn, frame and all (the offscreen
// platform gives windows a frame of a few pixels).
TEST_F(ScaledWindow, RestoredIsCentredWithItsFrame) {
    QWidget& window = rt::WidgetOf(w());
    window.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized() && window.frameGeometry() != window.geometry(); }, 2000));
    const QRect frame = window.frameGeometry();
    const QRect screen = window.screen()->geometry();
    EXPECT_LE(std::abs((frame.left() - screen.left()) - (screen.right() - frame.right())), 1)
        << frame.left() << " to " << frame.right();
    EXPECT_LE(std::abs((frame.top() - screen.top()) - (screen.bottom() - frame.bottom())), 1)
        << frame.top() << " to " << frame.bottom();
}

TEST_F(ScaledWindow, TheCanvasAndTheSavedFileAreTheScreenInDevicePixels) {
    const Scale& s = CurrentScale();
    EXPECT_FLOAT_EQ(w().Picture3().Width(), s.screenWidth);
    EXPECT_FLOAT_EQ(w().Picture3().Height(), s.screenHeight);
    EXPECT_EQ(rt::WidgetOf(w().Picture3()).PersistentImage().size(), QSize(1920, 1080));

    QTest::mouseClick(rt::WidgetOf(&w().cmdSave()), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    const QImage saved = QImageReader(SavedFile()).read();
    EXPECT_EQ(saved.size(), QSize(1920, 1080));
    EXPECT_EQ(testpics::PixelAt(saved, 1919, 1079), 0x008080u);
}

TEST_F(ScaledWindow, APicturePixelIsADevicePixel) {
    const double tpp = CurrentScale().twipsPerPixel;
    // The built-in picture is 320 x 240 pixels; its preview 240 x 180.
    EXPECT_FLOAT_EQ(w().picSrc(0).Width(), float(320 * tpp));
    EXPECT_FLOAT_EQ(w().picSrc(0).Height(), float(240 * tpp));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(w().picZoom(i).Left(), float(Device(kZoomLeft[i]) * tpp));
        EXPECT_FLOAT_EQ(w().picZoom(i).Top(), float(Device(kZoomTop[i]) * tpp));
        EXPECT_FLOAT_EQ(w().picZoom(i).Width(), float(240 * tpp));
        EXPECT_FLOAT_EQ(w().picZoom(i).Height(), float(180 * tpp));
        EXPECT_EQ(rt::WidgetOf(w().picZoom(i)).PersistentImage().size(), QSize(240, 180));
        EXPECT_EQ(rt::WidgetOf(w().picCol(i)).PersistentImage().size(), QSize(240, 180));
        EXPECT_FLOAT_EQ(w().picCol(i).Left(), float((Device(kZoomLeft[i]) + 240) * tpp));
    }
}

// The slots as the window shows them: every box on whole device pixels, one
// image pixel per screen pixel, stacked as at start-up (slot 4 on top, each blue
// copy above its preview and flush against its right edge), desktop colour
// around them. Compared over the whole area below the buttons.
TEST_F(ScaledWindow, SlotsAreShownPixelForPixelWhereTheTwipsPutThem) {
    const QImage shot = Screenshot();
    const QRect area(0, Device(375), Device(4800) + 480 + 8, Device(1530) + 180 + 8 - Device(375));
    ASSERT_TRUE(shot.rect().contains(area));
    QImage expected(shot.size(), QImage::Format_RGB32);
    expected.fill(0x008080);
    for (int i = 0; i < 5; ++i) {
        const QPoint corner(Device(kZoomLeft[i]), Device(kZoomTop[i]));
        for (const auto& [image, at] : {std::pair{rt::WidgetOf(w().picZoom(i)).PersistentImage(), corner},
                                        std::pair{rt::WidgetOf(w().picCol(i)).PersistentImage(), corner + QPoint(240, 0)}}) {
            const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < rgb.height(); ++y)
                for (int x = 0; x < rgb.width(); ++x) expected.setPixel(at.x() + x, at.y() + y, rgb.pixel(x, y));
        }
    }
    int bad = 0;
    QPoint first;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF) && bad++ == 0) first = {x, y};
    EXPECT_EQ(bad, 0) << "pixels differ, first at " << first.x() << "," << first.y() << ": shown "
                      << std::hex << (shot.pixel(first) & 0xFFFFFF) << ", expected "
                      << (expected.pixel(first) & 0xFFFFFF);
}

// The focus mark: device pixels, as the slots are; its rings grow with the scale
// (one device pixel each up to 125 %, two at 150 % and 200 %).
TEST_F(ScaledWindow, TheFocusMarkRingsTheSlotInWholeDevicePixels) {
    QApplication::setActiveWindow(rt::WidgetOf(&w()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(rt::WidgetOf(&w())));
    rt::WidgetOf(w().picZoom(4)).setFocus(Qt::TabFocusReason);
    const QImage shot = Screenshot();
    const int ring = std::max(1, int(std::lround(CurrentScale().ratio)));
    const QImage pixels = rt::WidgetOf(w().picZoom(4)).PersistentImage().convertToFormat(QImage::Format_RGB32);
    const QPoint corner(Device(kZoomLeft[4]), Device(kZoomTop[4]));
    int bad = 0;
    QPoint first;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const int fromEdge = std::min({x, y, pixels.width() - 1 - x, pixels.height() - 1 - y});
            const QRgb expected = fromEdge < ring ? 0x000000 : fromEdge < 2 * ring ? 0xFFFFFF : pixels.pixel(x, y) & 0xFFFFFF;
            if ((shot.pixel(corner + QPoint(x, y)) & 0xFFFFFF) != expected && bad++ == 0) first = {x, y};
        }
    EXPECT_EQ(bad, 0) << "pixels differ, first at " << first.x() << "," << first.y();
}

}  // namespace
