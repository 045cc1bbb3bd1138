// The program's own title bar: it spans its window's top edge, and only a
// click that both starts and ends on its close box closes the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QWidget>

#include "runtime/TitleStrip.h"

namespace {

// Counts close events and passes them on to QWidget, so that an accepted close really hides the
// window; the click test checks both the count and the visibility.
class Window : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        QWidget::closeEvent(event);
    }
};

void Press(QWidget& strip, QEvent::Type type, QPoint at) {
    // For a release the held buttons are NoButton, since Qt reports the state after the event; the
    // left button is still named as the one that caused it.
    QMouseEvent event(type, QPointF(at), QPointF(strip.mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event may live on the stack and the window's
    // count is up to date for the next line.
    QApplication::sendEvent(&strip, &event);
}

TEST(TitleStrip, SpansTheTopEdgeAndEndsWithItsCloseBox) {
    Window window;
    window.resize(300, 120);
    rt::TitleStrip strip(window);
    EXPECT_EQ(strip.geometry(), QRect(0, 0, 300, strip.Height()));
    EXPECT_GT(strip.Height(), strip.fontMetrics().height());
    // As a message box's layout sizes it: before it is shown, and again while it is.
    window.resize(420, 120);
    // Qt holds back the resize event of a hidden widget until it is shown, so the new width is
    // checked after show().
    window.show();
    EXPECT_EQ(strip.geometry(), QRect(0, 0, 420, strip.Height()));
    window.resize(430, 120);
    EXPECT_EQ(strip.geometry(), QRect(0, 0, 430, strip.Height()));
    const QRect box = strip.CloseBox();
    // QRect::right() is left + width - 1, here 426, which leaves the columns 427 to 429 free
    // beside the box.
    EXPECT_EQ(box.right(), 430 - 4);
    EXPECT_TRUE(strip.rect().contains(box));
    EXPECT_EQ(box.width(), box.height());
}

TEST(TitleStrip, OnlyAClickOnTheCloseBoxCloses) {
    struct Case {
        const char* what;
        bool pressOnBox;
        bool releaseOnBox;
        int closes;
    };
    for (const Case& c : {Case{"on the box", true, true, 1}, Case{"pressed on the box, let go beside it", true, false, 0},
                          Case{"pressed beside it, let go on the box", false, true, 0},
                          Case{"on the caption", false, false, 0}}) {
        Window window;
        window.resize(300, 120);
        rt::TitleStrip strip(window);
        window.show();
        const QPoint onBox = strip.CloseBox().center();
        const QPoint beside(20, strip.Height() / 2);
        Press(strip, QEvent::MouseButtonPress, c.pressOnBox ? onBox : beside);
        Press(strip, QEvent::MouseButtonRelease, c.releaseOnBox ? onBox : beside);
        EXPECT_EQ(window.closes, c.closes) << c.what;
        EXPECT_EQ(window.isVisible(), c.closes == 0) << c.what;
    }
}

}  // namespace
