// The canvas from the keyboard: Tab reaches it while it is shown, Enter or Space
// on it is a click, and its focus mark stays out of the saved file.
#include <QApplication>
#include <QImageReader>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <string>

#include "CanvasFixture.h"
#include "runtime/QtWidget.h"

namespace canvastest {
namespace {

class CanvasKeys : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        QApplication::setActiveWindow(rt::WidgetOf(&w()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(rt::WidgetOf(&w())));
    }
    // Keys go to the window, as the platform delivers them, and on to the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(rt::WidgetOf(w()).windowHandle(), key, modifiers);
    }
    bool CanvasFocused() { return rt::WidgetOf(w()).focusWidget() == rt::WidgetOf(&canvas()); }
};

struct KeyCase {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool stops;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

class CanvasKeyTest : public CanvasKeys, public testing::WithParamInterface<KeyCase> {};

TEST_P(CanvasKeyTest, OnlyEnterAndSpaceOnTheFocusedCanvasStopTheRun) {
    const KeyCase c = GetParam();
    bool focused = false;
    // In pass 2, as a click would come: Tab takes the focus to the canvas, the only
    // control that takes it while the buttons are disabled and the slots hidden.
    After(7, [&] {
        Press(Qt::Key_Tab);
        focused = CanvasFocused();
        Press(c.key, c.modifiers);
    });
    ClickTiling();
    EXPECT_TRUE(focused);
    if (c.stops) {
        // Pass 2 is completed, then the finishing picture.
        EXPECT_EQ(paints.size(), 11u);
        EXPECT_EQ(FinishingPaints(), std::vector<size_t>{10});
        EXPECT_TRUE(ButtonsEnabled(true));
    } else {
        EXPECT_EQ(paints.size(), 1000u);
        EXPECT_TRUE(FinishingPaints().empty());
        EXPECT_TRUE(ButtonsEnabled(false));
    }
    EXPECT_TRUE(InCanvasView());
}

INSTANTIATE_TEST_SUITE_P(Keys, CanvasKeyTest,
                         testing::Values(KeyCase{"Space", Qt::Key_Space, {}, true},
                                         KeyCase{"Return", Qt::Key_Return, {}, true},
                                         KeyCase{"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
                                         KeyCase{"Escape", Qt::Key_Escape, {}, false},
                                         KeyCase{"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier, false},
                                         KeyCase{"Menu", Qt::Key_Menu, {}, false},
                                         KeyCase{"a letter", Qt::Key_S, {}, false}),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST_F(CanvasKeys, TheFocusedCanvasIsMarkedOnTheScreenButNotInTheSavedFile) {
    After(3, [&] {
        Press(Qt::Key_Tab);
        Press(Qt::Key_Space);
    });
    ClickTiling();
    ASSERT_TRUE(ButtonsEnabled(true));
    ASSERT_TRUE(CanvasFocused());
    const QImage collage = canvasImage().copy();

    // On the screen: a black ring along the window's edge, a white one inside it.
    const QImage shown = rt::WidgetOf(canvas()).grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inside = rt::WidgetOf(w()).rect();
    ASSERT_EQ(inside.topLeft(), QPoint(0, 0));
    int same = 0, other = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const int fromEdge = std::min({x, y, inside.right() - x, inside.bottom() - y});
            const QRgb expected = !inside.contains(x, y) || fromEdge > 1 ? collage.pixel(x, y) | 0xFF000000u
                                  : fromEdge == 0                       ? 0xFF000000u
                                                                        : 0xFFFFFFFFu;
            (shown.pixel(x, y) == expected ? same : other) += 1;
        }
    EXPECT_EQ(other, 0) << "pixels that are neither the collage nor the mark";
    EXPECT_FALSE(SamePixels(shown, collage)) << "no mark on the screen";

    // Saved by its access key, the canvas keeps the focus and its mark meanwhile.
    Press(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 5000));
    const QImage saved = QImageReader(SavedFile()).read();
    EXPECT_TRUE(SamePixels(saved, collage));
    EXPECT_TRUE(SamePixels(canvasImage(), collage));
}

}  // namespace
}  // namespace canvastest
