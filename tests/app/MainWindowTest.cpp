// The main window after start-up: layout, stacking, colours, focus, and the
// handlers of its slots and of File and Quit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QTest>
#include <QTimer>
#include <type_traits>

#include "app/vizOdeRodid.h"
#include "dialog/frmSelImage.h"
#include "runtime/CheckBox.h"
#include "runtime/DirListBox.h"
#include "runtime/DriveListBox.h"
#include "runtime/FileListBox.h"
#include "runtime/PictureImage.h"
#include "runtime/SystemColours.h"
#include "runtime/QtWidget.h"
#include "support/Stacking.h"
#include "support/TestPictures.h"

namespace {

// The program can place a window or a control only in twips, through the run
// time's members: neither is a Qt widget to it.
template <class T>
constexpr bool kIsWidget = std::is_convertible_v<T*, QWidget*> || std::is_convertible_v<T*, QObject*>;
// A pointer converts only to a public base, so these checks fail the build as soon as code holding
// a window or a control could pass it where Qt wants a widget or an object.
static_assert(!kIsWidget<vizOdeRodid> && !kIsWidget<frmSelImage> && !kIsWidget<rt::Form>);
static_assert(!kIsWidget<rt::PictureBox> && !kIsWidget<rt::CommandButton> && !kIsWidget<rt::CheckBox>);
static_assert(!kIsWidget<rt::FileListBox> && !kIsWidget<rt::DirListBox> && !kIsWidget<rt::DriveListBox>);

using testwidgets::Stacking;

// Each test gets a fixture of its own, so it starts from a window just built and loaded, whatever
// an earlier test moved, hid or lifted. Load also shows the window, so no test has to.
struct MainWindow : testing::Test {
    vizOdeRodid w;
    void SetUp() override { w.Load(); }
};

TEST_F(MainWindow, StartsMaximisedWithItsTitleIconAndButtons) {
    EXPECT_TRUE(rt::WidgetOf(w).isVisible());
    EXPECT_TRUE(rt::WidgetOf(w).isMaximized());
    EXPECT_EQ(rt::WidgetOf(w).windowTitle().toStdString(), "Tessaly Dudez");
    const QList<QSize> sizes = rt::WidgetOf(w).windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));

    // Positions and sizes are in twips, 15 to the pixel: each button is 65 by 25 pixels. The gap
    // after File is 5 pixels (30 + 975 = 1005, next at 1080), the later ones 7 (1080 + 975 = 2055,
    // next at 2160), so the lefts are listed and not computed.
    const struct {
        rt::CommandButton& button;
        const char* caption;
        float left;
    } buttons[] = {{w.cmdFile(), "&File", 30}, {w.cmdTiling(), "&Tiling", 1080}, {w.cmdSave(), "&Save", 2160},
                   {w.cmdQuit(), "&Quit", 3240}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(b.button.Caption(), b.caption);
        EXPECT_TRUE(b.button.Enabled());
        EXPECT_TRUE(rt::WidgetOf(b.button).isVisible());
        EXPECT_FLOAT_EQ(b.button.Left(), b.left);
        EXPECT_FLOAT_EQ(b.button.Top(), 0);
        EXPECT_FLOAT_EQ(b.button.Width(), 975);
        EXPECT_FLOAT_EQ(b.button.Height(), 375);
    }
    EXPECT_EQ(rt::WidgetOf(w).focusWidget(), rt::WidgetOf(&w.cmdFile()));
}

TEST_F(MainWindow, SlotsStandInARisingStaircaseWithBlueCopiesFlushRight) {
    // The steps are 360, 375, 360 and 375 twips, 24 and 25 pixels in turn, so no single step gives
    // these tops. Slot 0 stands lowest.
    const float tops[] = {1530, 1170, 795, 435, 60};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(w.picSrc(i).Width(), 4800);
        EXPECT_FLOAT_EQ(w.picSrc(i).Height(), 3600);
        EXPECT_FALSE(w.picSrc(i).Visible());
        EXPECT_TRUE(w.picSrc(i).Picture().SameObject(w.picSrc(0).Picture()));  // shared, not copied

        // A preview is three quarters of its source: 4800 x 3600 twips gives 3600 x 2700. Each
        // slot starts 1200 twips further right, so where two previews overlap the next one leaves
        // only the first 80 pixels of the one before uncovered.
        EXPECT_FLOAT_EQ(w.picZoom(i).Left(), 1200.0f * i);
        EXPECT_FLOAT_EQ(w.picZoom(i).Top(), tops[i]);
        EXPECT_FLOAT_EQ(w.picZoom(i).Width(), 3600);
        EXPECT_FLOAT_EQ(w.picZoom(i).Height(), 2700);
        EXPECT_TRUE(w.picZoom(i).Visible());

        EXPECT_FLOAT_EQ(w.picCol(i).Left(), 1200.0f * i + 3600);
        EXPECT_FLOAT_EQ(w.picCol(i).Top(), tops[i]);
        EXPECT_FLOAT_EQ(w.picCol(i).Width(), 3600);
        EXPECT_FLOAT_EQ(w.picCol(i).Height(), 2700);
        EXPECT_TRUE(w.picCol(i).Visible());
    }
}

TEST_F(MainWindow, SlotFourLiesOnTopAndTheButtonsAboveTheCanvas) {
    // Front to back: the later a slot, the nearer the front, and in each slot the blue copy lies
    // over the preview. Hidden controls count too, as picSrc and Picture3 show, so they have their
    // fixed place here.
    const std::vector<std::string> expected = {
        "picCol(4)", "picZoom(4)", "picCol(3)", "picZoom(3)", "picCol(2)", "picZoom(2)", "picCol(1)",
        "picZoom(1)", "picCol(0)", "picZoom(0)", "picSrc(4)", "picSrc(3)", "picSrc(2)", "cmdQuit",
        "cmdTiling", "cmdSave", "cmdFile", "Picture3", "picSrc(0)", "picSrc(1)"};
    EXPECT_EQ(Stacking(rt::WidgetOf(w)), expected);
}

TEST_F(MainWindow, TheCanvasIsScreenSizedDesktopColouredAndHidden) {
    EXPECT_FALSE(w.Picture3().Visible());
    EXPECT_FLOAT_EQ(w.Picture3().Left(), 0);
    EXPECT_FLOAT_EQ(w.Picture3().Top(), 0);
    EXPECT_FLOAT_EQ(w.Picture3().Width(), 800 * 15);  // the offscreen screen is 800 x 800
    EXPECT_FLOAT_EQ(w.Picture3().Height(), 800 * 15);
    EXPECT_EQ(w.Picture3().BackColor(), rt::kDesktopColour);
    const QImage& canvas = rt::WidgetOf(w.Picture3()).PersistentImage();
    ASSERT_EQ(canvas.size(), QSize(800, 800));
    EXPECT_EQ(testpics::PixelAt(canvas, 0, 0), 0x008080u);
    EXPECT_EQ(testpics::PixelAt(canvas, 799, 799), 0x008080u);
}

TEST_F(MainWindow, PreviewsShowTheBuiltInPictureAndBlueCopiesOnlyItsBlue) {
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QImage& preview = rt::WidgetOf(w.picZoom(i)).PersistentImage();
        const QImage& blue = rt::WidgetOf(w.picCol(i)).PersistentImage();
        ASSERT_EQ(preview.size(), QSize(240, 180));
        ASSERT_EQ(blue.size(), QSize(240, 180));
        // The green marble, away from the frame and the words.
        const QRgb marble = preview.pixel(40, 40);
        EXPECT_GT(qGreen(marble), qRed(marble));
        EXPECT_GT(qGreen(marble), qBlue(marble));
        // A blue copy keeps the blue byte and has red and green at zero, so the whole pixel equals
        // the preview's blue value: 0x20A040 in the preview must give 0x000040. ASSERT stops at
        // the first wrong pixel instead of reporting up to 43200 of them.
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 240; ++x)
                ASSERT_EQ(testpics::PixelAt(blue, x, y), uint32_t(qBlue(preview.pixel(x, y)))) << x << "," << y;
        // Equal cache keys mean the same image data, which a copy that merely looks alike would
        // not give.
        EXPECT_EQ(w.picZoom(i).Picture().Pixels().cacheKey(), preview.cacheKey());  // what was painted is its picture
    }
}

TEST_F(MainWindow, AnyMouseButtonBringsTheSlotToTheFront) {
    // The cases take slots 0 to 3 in turn, none of which is in front when its case starts, so
    // every case has to lift its slot.
    const struct {
        Qt::MouseButton button;
        bool onBlueCopy;
    } cases[] = {{Qt::LeftButton, false}, {Qt::MiddleButton, true}, {Qt::RightButton, false}, {Qt::RightButton, true}};
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(slot);
        rt::PictureBox& target = c.onBlueCopy ? w.picCol(slot) : w.picZoom(slot);
        // A right click opens the modal selection dialog: note its title and close
        // it from inside its loop. Other buttons open nothing.
        std::string opened = "none";
        // Queued before the press, because a right press does not return until the dialog has
        // closed. It refers to this pass's variables, so it has to run before the pass ends, which
        // processEvents below sees to.
        QTimer::singleShot(0, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                opened = dialog->windowTitle().toStdString();
                dialog->close();
            }
        });
        QTest::mousePress(rt::WidgetOf(&target), c.button, {}, QPoint(5, 5));
        QTest::mouseRelease(rt::WidgetOf(&target), c.button, {}, QPoint(5, 5));
        QCoreApplication::processEvents();  // the timer, where no dialog's loop ran it
        EXPECT_EQ(opened, c.button == Qt::RightButton ? "画像 " + std::to_string(slot + 1) + "の選択" : "none");
        const std::vector<std::string> order = Stacking(rt::WidgetOf(w));
        EXPECT_EQ(order[0], "picCol(" + std::to_string(slot) + ")");
        EXPECT_EQ(order[1], "picZoom(" + std::to_string(slot) + ")");
        ++slot;
    }
}

TEST_F(MainWindow, AClickOnTheVisiblePartOfACoveredSlotLiftsTheWholeSlot) {
    // Slot 0's preview shows only left of slot 1 (Left 1200 twips = 80 pixels).
    QTest::mouseClick(rt::WidgetOf(&w.picZoom(0)), Qt::LeftButton, {}, QPoint(10, 100));
    const std::vector<std::string> order = Stacking(rt::WidgetOf(w));
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 2),
              (std::vector<std::string>{"picCol(0)", "picZoom(0)"}));
    EXPECT_EQ(order[2], "picCol(4)");
}

TEST_F(MainWindow, FileInTheSlotViewChangesNothing) {
    // A cache key changes when an image is written to or replaced, so the snapshot shows a repaint
    // without comparing pixels. Children that are no picture box give null and are passed over;
    // the stacking covers the buttons as well.
    auto snapshot = [&] {
        std::vector<std::tuple<std::string, QRect, bool, qint64>> state;
        for (QObject* child : rt::WidgetOf(w).children())
            if (auto* box = rt::ControlOf<rt::PictureBox>(child))
                state.emplace_back(box->Name(), rt::WidgetOf(box)->geometry(), box->Visible(),
                                   rt::WidgetOf(*box).PersistentImage().cacheKey());
        return std::make_pair(state, Stacking(rt::WidgetOf(w)));
    };
    const auto before = snapshot();
    QTest::mouseClick(rt::WidgetOf(&w.cmdFile()), Qt::LeftButton);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MainWindow, AccessKeysPressTheButtons) {
    // Alt+F runs File: it hides the canvas, so show the canvas first to see it act.
    w.Picture3().SetVisible(true);
    // Qt matches shortcuts only for the active window, so without this the key could be sent and
    // press nothing.
    QApplication::setActiveWindow(rt::WidgetOf(&w));
    // Through the window, as the platform delivers keys, so that shortcuts are matched.
    QTest::keyClick(rt::WidgetOf(w).windowHandle(), Qt::Key_F, Qt::AltModifier);
    // A button pressed by its access key is clicked once its pressed look has shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Picture3().Visible(); }, 5000));
}

struct EndOfProgram : testing::Test {
    // In this style the death test starts the test program again and runs just this test up to the
    // statement, instead of forking a process in which Qt is already running with its threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EndOfProgram, QuitEndsTheProgramAtOnce) {
    // The window is built inside the statement, so that only the child process ends. If Quit
    // returned, abort would end the child by a signal, which ExitedWithCode(0) refuses; the line
    // on stderr then shows in the failure.
    EXPECT_EXIT(
        {
            vizOdeRodid w;
            w.Load();
            QTest::mouseClick(rt::WidgetOf(&w.cmdQuit()), Qt::LeftButton);
            std::fprintf(stderr, "still running\n");
            std::abort();
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(EndOfProgram, TheCloseCommandEndsTheProgramAtOnce) {
    EXPECT_EXIT(
        {
            vizOdeRodid w;
            w.Load();
            rt::WidgetOf(w).close();
            std::abort();
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
