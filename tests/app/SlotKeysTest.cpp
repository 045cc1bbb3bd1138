// The slots from the keyboard: the focused slot is marked on the screen, never in
// its pixels, and the keys that do what a right click does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "app/vizOdeRodid.h"
#include "runtime/PictureImage.h"
#include "runtime/QtWidget.h"
#include "runtime/Twips.h"
#include "support/Stacking.h"

namespace {

using testwidgets::Stacking;

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// The pixels with the focus mark over the part inside the rectangle: a black
// ring along its edge and a white one inside it, each one pixel wide.
QImage Marked(const QImage& pixels, const QRect& inside) {
    QImage marked = pixels.convertToFormat(QImage::Format_RGB32);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int fromEdge = std::min({x - inside.left(), y - inside.top(), inside.right() - x, inside.bottom() - y});
            if (fromEdge == 0) marked.setPixel(x, y, kBlack);
            else if (fromEdge == 1) marked.setPixel(x, y, kWhite);
        }
    return marked;
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// "same", or where and how two pictures differ first.
std::string Compare(const QImage& shown, const QImage& expected) {
    const QImage a = Rgb(shown), b = Rgb(expected);
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    int differing = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, " first at (%d, %d): %06X, expected %06X", x, y,
                              a.pixel(x, y) & 0xFFFFFFu, b.pixel(x, y) & 0xFFFFFFu);
                first = text;
            }
    return differing == 0 ? "same" : std::to_string(differing) + " pixels differ," + first;
}

// What the box shows on the screen.
QImage Shown(rt::PictureBox& box) { return Rgb(rt::WidgetOf(box).grab().toImage()); }

struct SlotKeys : testing::Test {
    vizOdeRodid w;

    void SetUp() override {
        w.Load();
        QApplication::setActiveWindow(rt::WidgetOf(&w));
        ASSERT_TRUE(QTest::qWaitForWindowActive(rt::WidgetOf(&w)));
    }

    // Keys go to the window, as the platform delivers them, and on to the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(rt::WidgetOf(w).windowHandle(), key, modifiers);
    }

    std::vector<rt::PictureBox*> SlotBoxes() {
        std::vector<rt::PictureBox*> boxes;
        for (int i = 0; i <= 4; ++i) boxes.insert(boxes.end(), {&w.picZoom(i), &w.picCol(i)});
        return boxes;
    }

    // The box's pixels with the mark around its part inside the window (slot 4's
    // blue copy reaches past the edge of the offscreen window).
    QImage Marked(rt::PictureBox& box) { return Marked(rt::WidgetOf(box).PersistentImage().copy(), box); }
    QImage Marked(const QImage& pixels, rt::PictureBox& box) {
        const QWidget& widget = rt::WidgetOf(box);
        return ::Marked(pixels, widget.rect().intersected(rt::WidgetOf(w).rect().translated(-widget.pos())));
    }

    rt::PictureBox* Focused() { return rt::ControlOf<rt::PictureBox>(rt::WidgetOf(w).focusWidget()); }
};

TEST_F(SlotKeys, TabMarksTheFocusedSlotOnTheScreenAndNeverInItsPixels) {
    std::vector<QImage> pixels;
    for (rt::PictureBox* box : SlotBoxes()) pixels.push_back(rt::WidgetOf(*box).PersistentImage().copy());

    std::vector<std::string> marked;
    // From File round the tab order back to File: Save, Tiling, Quit, the ten slot boxes, File.
    for (int press = 0; press < 14; ++press) {
        Press(Qt::Key_Tab);
        const std::vector<rt::PictureBox*> boxes = SlotBoxes();
        for (size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(boxes[i]->Name() + " after " + std::to_string(press + 1) + " Tabs");
            const bool focused = Focused() == boxes[i];
            ASSERT_EQ(Compare(Shown(*boxes[i]), focused ? Marked(pixels[i], *boxes[i]) : pixels[i]), "same");
            if (focused) marked.push_back(boxes[i]->Name());
            // Neither the persistent image nor the picture the tiling paints holds the mark.
            ASSERT_EQ(Compare(rt::WidgetOf(*boxes[i]).PersistentImage(), pixels[i]), "same");
            ASSERT_EQ(Compare(boxes[i]->Image().Pixels(), pixels[i]), "same");
            ASSERT_EQ(Compare(boxes[i]->Picture().Pixels(), pixels[i]), "same");
        }
    }
    // In tab order, every slot box once.
    const std::vector<std::string> order = {"picCol(0)", "picZoom(0)", "picCol(1)", "picCol(2)", "picZoom(1)",
                                            "picZoom(2)", "picZoom(3)", "picZoom(4)", "picCol(3)", "picCol(4)"};
    EXPECT_EQ(marked, order);
}

TEST_F(SlotKeys, ShiftTabMarksTheSlotBeforeFile) {
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(Focused(), &w.picCol(4));
    EXPECT_EQ(Compare(Shown(w.picCol(4)), Marked(w.picCol(4))), "same");
}

TEST_F(SlotKeys, AClickGivesTheFocusWithoutAMark) {
    const struct {
        Qt::MouseButton button;
        int slot;
        bool blueCopy;
    } clicks[] = {{Qt::LeftButton, 4, false}, {Qt::LeftButton, 3, true}, {Qt::MiddleButton, 2, false}};
    for (const auto& c : clicks) {
        rt::PictureBox& box = c.blueCopy ? w.picCol(c.slot) : w.picZoom(c.slot);
        SCOPED_TRACE(box.Name());
        QTest::mouseClick(rt::WidgetOf(&box), c.button, {}, QPoint(20, 20));
        ASSERT_EQ(Focused(), &box);
        EXPECT_EQ(Compare(Shown(box), rt::WidgetOf(box).PersistentImage()), "same");
        // A key the slot does not take changes nothing either.
        Press(Qt::Key_A);
        EXPECT_EQ(Compare(Shown(box), rt::WidgetOf(box).PersistentImage()), "same");
    }
}

TEST_F(SlotKeys, TheMarkGoesWhenTheWindowIsLeftAndComesBackWithIt) {
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    rt::PictureBox& box = w.picCol(4);
    ASSERT_EQ(Compare(Shown(box), Marked(box)), "same");
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(Compare(Shown(box), rt::WidgetOf(box).PersistentImage()), "same");
    QApplication::setActiveWindow(rt::WidgetOf(&w));
    ASSERT_TRUE(QTest::qWaitForWindowActive(rt::WidgetOf(&w)));
    EXPECT_EQ(Compare(Shown(box), Marked(box)), "same");
}

struct KeyCase {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int slot;
    bool blueCopy;
    bool opens;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

class RightClickKeys : public SlotKeys, public testing::WithParamInterface<KeyCase> {};

TEST_P(RightClickKeys, OpenTheSlotsDialogAtItsPreviewWithTheSlotInFront) {
    const KeyCase c = GetParam();
    rt::PictureBox& box = c.blueCopy ? w.picCol(c.slot) : w.picZoom(c.slot);
    rt::WidgetOf(box).setFocus(Qt::TabFocusReason);
    ASSERT_EQ(Focused(), &box);
    const std::vector<std::string> before = Stacking(rt::WidgetOf(w));

    struct {
        std::string caption = "none";
        QPoint corner;
        std::vector<std::string> stacking;
    } opened;
    // The dialog is modal: note what it shows and close it from inside its loop. The
    // timer runs on at every pass of the loops, as the modifier keys are pressed too.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened.caption = dialog->windowTitle().toStdString();
            opened.corner = dialog->pos();
            opened.stacking = Stacking(rt::WidgetOf(w));
            dialog->close();
        }
    });
    closer.start();
    Press(c.key, c.modifiers);
    QCoreApplication::processEvents();
    closer.stop();

    if (!c.opens) {
        EXPECT_EQ(opened.caption, "none");
        EXPECT_EQ(Stacking(rt::WidgetOf(w)), before);
        return;
    }
    EXPECT_EQ(opened.caption, "画像 " + std::to_string(c.slot + 1) + "の選択");
    EXPECT_EQ(opened.corner, QPoint(rt::ToPixels(w.picZoom(c.slot).Left()), rt::ToPixels(w.picZoom(c.slot).Top())));
    // The slot came to the front before the dialog opened: its blue copy topmost, its preview next.
    ASSERT_GE(opened.stacking.size(), 2u);
    EXPECT_EQ(opened.stacking[0], "picCol(" + std::to_string(c.slot) + ")");
    EXPECT_EQ(opened.stacking[1], "picZoom(" + std::to_string(c.slot) + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RightClickKeys,
    testing::Values(KeyCase{"Menu on a preview", Qt::Key_Menu, {}, 2, false, true},
                    KeyCase{"Menu on a blue copy", Qt::Key_Menu, {}, 0, true, true},
                    KeyCase{"Shift+Menu", Qt::Key_Menu, Qt::ShiftModifier, 1, false, true},
                    KeyCase{"Shift+F10 on a preview", Qt::Key_F10, Qt::ShiftModifier, 4, false, true},
                    KeyCase{"Shift+F10 on a blue copy", Qt::Key_F10, Qt::ShiftModifier, 3, true, true},
                    KeyCase{"Return", Qt::Key_Return, {}, 1, false, true},
                    KeyCase{"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 2, true, true},
                    KeyCase{"Space", Qt::Key_Space, {}, 0, false, true},
                    KeyCase{"F10 alone", Qt::Key_F10, {}, 2, false, false},
                    KeyCase{"Ctrl+F10", Qt::Key_F10, Qt::ControlModifier, 2, false, false},
                    KeyCase{"Ctrl+Menu", Qt::Key_Menu, Qt::ControlModifier, 2, false, false},
                    KeyCase{"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, 2, false, false},
                    KeyCase{"Escape", Qt::Key_Escape, {}, 2, true, false},
                    KeyCase{"Down", Qt::Key_Down, {}, 2, false, false},
                    KeyCase{"a letter", Qt::Key_M, {}, 2, false, false}),
    [](const testing::TestParamInfo<KeyCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST_F(SlotKeys, AfterTheMenuKeysDialogTheSlotHasTheFocusAndTheMark) {
    // Clicked first: focused without a mark, until a key is used on it.
    rt::PictureBox& box = w.picZoom(2);
    QTest::mouseClick(rt::WidgetOf(&box), Qt::LeftButton, {}, QPoint(20, 160));
    ASSERT_EQ(Focused(), &box);
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    closer.start();
    Press(Qt::Key_Menu);
    closer.stop();
    // As the window manager does when the dialog has gone (offscreen has none).
    QApplication::setActiveWindow(rt::WidgetOf(&w));
    ASSERT_TRUE(QTest::qWaitForWindowActive(rt::WidgetOf(&w)));
    ASSERT_EQ(Focused(), &box);
    EXPECT_EQ(Compare(Shown(box), Marked(box)), "same");
}

}  // namespace
