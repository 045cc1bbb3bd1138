// The random tiling of the canvas: how many pictures, where, how large, when it
// stops, and what a click or a button does while it runs.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <utility>

#include "CanvasFixture.h"
#include "canvas/IntegerHalf.h"
#include "runtime/Random.h"
#include "runtime/SystemColours.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"
#include "support/TestPictures.h"

namespace canvastest {
namespace {

using Size = std::pair<int, int>;

// The built-in picture's blue copy is 240 x 180 pixels; these are its ten painted sizes.
const std::set<Size> kBuiltInScaledSizes = {{96, 72},   {120, 90},  {144, 108}, {168, 126}, {192, 144},
                                            {216, 162}, {240, 180}, {264, 198}, {288, 216}, {312, 234}};

const QRect kBuiltInFinishing(280, 210, 240, 180);

// The draws a run makes: the generator is seeded the same way at every run start.
std::vector<float> DrawsOfARun(int count) {
    rt::rtcRandomize();
    std::vector<float> draws(count);
    for (float& r : draws) r = rt::rtcRandomNext();
    return draws;
}

// A blue copy's size in twips and its integer halves, worked out by hand: the
// remainder of an odd size is dropped (225 -> 112).
struct Copy {
    float W, H;
    int halfW, halfH;
};

const Copy kBuiltInCopy = {3600, 2700, 1800, 1350};

// Where a tiled picture lands on the 12000 x 9000 twips screen, in pixels.
QRect TiledTarget(float r1, float r2, float r3, const Copy& copy) {
    const float X = float(double(r1) * 12000 - copy.halfW);
    const float Y = float(double(r2) * 9000 - copy.halfH);
    const float s = float(std::floor(double(r3) * 10) / 10 + 0.4);
    auto px = [](double twips) { return int(std::lround(twips / 15)); };
    return QRect(px(X), px(Y), px(copy.W * s), px(copy.H * s));
}

// ------------------------------------------------------------ integer half

struct HalfCase {
    double value;
    int32_t half;
};

TEST(IntegerHalfTest, RoundsTiesToEvenThenDropsTheRemainderTowardZero) {
    const HalfCase cases[] = {
        {3601, 1800}, {2.5, 1},   {3.5, 2},   {-5, -2},           {4.5, 2},       {-2.5, -1},
        {-1.5, -1},   {1.5, 1},   {0.4, 0},   {-0.6, 0},          {7, 3},         {-7, -3},
        {-225, -112}, {10200, 5100}, {-3601, -1800}, {12345.5, 6173},
    };
    for (const HalfCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntegerHalf(c.value), c.half);
    }
}

// ------------------------------------------------------------ no click

TEST_F(CanvasTest, WithoutAClickTheRunEndsAfter1000PicturesWithoutTheCentredOne) {
    bool duringRun = false;
    After(1, [&] { duringRun = InCanvasView() && ButtonsEnabled(false); });
    ClickTiling();

    EXPECT_TRUE(duringRun);
    EXPECT_EQ(tiledPictures, 1000);
    EXPECT_EQ(paints.size(), 1000u);
    EXPECT_TRUE(FinishingPaints().empty());
    EXPECT_TRUE(ButtonsEnabled(false));
    EXPECT_TRUE(InCanvasView());

    // A later click only enables the buttons.
    const QImage before = canvasImage().copy();
    ClickCanvas();
    EXPECT_TRUE(ButtonsEnabled(true));
    EXPECT_EQ(paints.size(), 1000u);
    EXPECT_TRUE(SamePixels(canvasImage(), before));
    EXPECT_TRUE(InCanvasView());
}

// ------------------------------------------------------------ a click during pass n

struct StopCase {
    int clickAfter;  // tiled pictures before the click
    int tiled;       // tiled pictures of the whole run
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << "click after picture " << c.clickAfter; }

class StopTest : public CanvasTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, ThePassIsCompletedThenTheCentredPictureIsPainted) {
    const StopCase c = GetParam();
    bool enabledAtOnce = false;
    After(c.clickAfter, [&] {
        ClickCanvas();
        enabledAtOnce = ButtonsEnabled(true);
    });
    ClickTiling();

    EXPECT_TRUE(enabledAtOnce);
    EXPECT_EQ(tiledPictures, c.tiled);
    ASSERT_EQ(paints.size(), size_t(c.tiled) + 1);
    EXPECT_EQ(FinishingPaints(), std::vector<size_t>{size_t(c.tiled)});
    EXPECT_EQ(paints.back().target, kBuiltInFinishing);
    EXPECT_EQ(SlotOf(paints.back()), 4);
    EXPECT_TRUE(ButtonsEnabled(true));
    EXPECT_TRUE(InCanvasView());
}

INSTANTIATE_TEST_SUITE_P(ClickDuringPass, StopTest,
                         testing::Values(StopCase{1, 5}, StopCase{3, 5}, StopCase{5, 5}, StopCase{6, 10},
                                         StopCase{498, 500}, StopCase{996, 1000}, StopCase{1000, 1000}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return "After" + std::to_string(info.param.clickAfter);
                         });

TEST_F(CanvasTest, SeveralClicksInOnePassActAsOne) {
    After(11, [&] { ClickCanvas(); });
    After(12, [&] {
        ClickCanvas();
        ClickCanvas();
    });
    After(15, [&] { ClickCanvas(); });
    ClickTiling();

    EXPECT_EQ(tiledPictures, 15);
    EXPECT_EQ(paints.size(), 16u);
    EXPECT_EQ(FinishingPaints(), std::vector<size_t>{15});
}

// ------------------------------------------------------------ the finishing picture

TEST_F(CanvasTest, FinishingPictureIsSlot4sCopyCentredAtItsOwnSizeOnTop) {
    ASSERT_EQ(w().picCol(4).Width(), 3600.0f);
    ASSERT_EQ(w().picCol(4).Height(), 2700.0f);
    After(8, [&] { ClickCanvas(); });
    ClickTiling();

    ASSERT_EQ(paints.size(), 11u);
    EXPECT_EQ(paints.back().target, kBuiltInFinishing);
    EXPECT_TRUE(SamePixels(Part(canvasImage(), kBuiltInFinishing), rt::WidgetOf(w().picCol(4)).PersistentImage()));
}

TEST_F(CanvasTest, FinishingPictureLargerThanTheScreenIsClippedOnEverySide) {
    // 815 x 615 pixels: 225 twips more than the screen each way, so the corner is
    // the integer half of -225, that is -112 twips, about -7.5 pixels.
    w().picSrc(4).SetPicture(testpics::Solid(815, 615, QColor(90, 60, 200)));
    w().ZoomPic(1.0f, 4);
    ASSERT_EQ(w().picCol(4).Width(), 12225.0f);
    ASSERT_EQ(w().picCol(4).Height(), 9225.0f);
    After(2, [&] { ClickCanvas(); });
    ClickTiling();

    ASSERT_EQ(paints.size(), 6u);
    EXPECT_EQ(paints.back().target, QRect(-7, -7, 815, 615));
    EXPECT_EQ(SlotOf(paints.back()), 4);
    EXPECT_TRUE(AllOf(canvasImage(), 0x0000C8));
}

// ------------------------------------------------------------ places and sizes

TEST_F(CanvasTest, EachPictureTakesThreeDrawsXThenYThenScale) {
    const std::vector<float> draws = DrawsOfARun(3000);
    ClickTiling();

    ASSERT_EQ(paints.size(), 1000u);
    for (size_t i = 0; i < paints.size(); ++i) {
        SCOPED_TRACE(i);
        const int j = int(i % 5);
        ASSERT_EQ(SlotOf(paints[i]), j);
        ASSERT_EQ(paints[i].target, TiledTarget(draws[3 * i], draws[3 * i + 1], draws[3 * i + 2], kBuiltInCopy));
    }
}

// Two runs in a row whose seeds (the clock's, at each run's start) are the same or
// differ: every run seeds the generator afresh, from the clock.
struct SeedCase {
    const char* name;
    uint32_t first, second;
};

void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }

class SeedTest : public CanvasTest, public testing::WithParamInterface<SeedCase> {};

TEST_P(SeedTest, EachRunSeedsTheGeneratorAfresh) {
    const SeedCase c = GetParam();
    rt::SetRandomSeedForTests(c.first);
    After(2, [&] { ClickCanvas(); });
    ClickTiling();
    rt::SetRandomSeedForTests(c.second);
    After(5 + 3, [&] { ClickCanvas(); });
    ClickTiling();

    // Each run: a pass of five pictures, then the centred one.
    ASSERT_EQ(paints.size(), 12u);
    ASSERT_EQ(FinishingPaints(), std::vector<size_t>({5, 11}));
    std::vector<QRect> first, second;
    for (size_t i = 0; i < 5; ++i) {
        first.push_back(paints[i].target);
        second.push_back(paints[6 + i].target);
    }
    if (c.first == c.second)
        EXPECT_EQ(first, second);
    else
        EXPECT_NE(first, second);
}

INSTANTIATE_TEST_SUITE_P(Runs, SeedTest,
                         testing::Values(SeedCase{"SameClock", 77, 77}, SeedCase{"ClockMovedOn", 77, 78}),
                         [](const testing::TestParamInfo<SeedCase>& info) { return info.param.name; });

TEST_F(CanvasTest, OnlyTheTenScalesOccur) {
    ClickTiling();

    std::set<Size> sizes;
    int left = 800, right = -800, top = 600, bottom = -600;
    for (const CanvasPaint& p : paints) {
        sizes.insert({p.target.width(), p.target.height()});
        left = std::min(left, p.target.x());
        right = std::max(right, p.target.x());
        top = std::min(top, p.target.y());
        bottom = std::max(bottom, p.target.y());
    }
    EXPECT_EQ(sizes, kBuiltInScaledSizes);
    // Corners from minus half the copy up to the screen's size minus it.
    EXPECT_GE(left, -120);
    EXPECT_LE(left, -100);
    EXPECT_LT(right, 680);
    EXPECT_GE(right, 660);
    EXPECT_GE(top, -90);
    EXPECT_LE(top, -70);
    EXPECT_LT(bottom, 510);
    EXPECT_GE(bottom, 490);
}

TEST_F(CanvasTest, SlotCopiesOfDifferentSizesUseTheirOwnSizes) {
    const QSize pictures[5] = {{40, 40}, {80, 20}, {200, 100}, {12, 160}, {160, 80}};
    // Three quarters of each, in twips; odd sizes lose half a twip when halved.
    const Copy copies[5] = {{450, 450, 225, 225}, {900, 225, 450, 112}, {2250, 1125, 1125, 562},
                            {135, 1800, 67, 900}, {1800, 900, 900, 450}};
    for (int i = 0; i <= 4; ++i) w().picSrc(i).SetPicture(testpics::Solid(pictures[i].width(), pictures[i].height(), Qt::white));
    w().ZoomPic(0.75f, -1);
    for (int i = 0; i <= 4; ++i) {
        ASSERT_EQ(w().picCol(i).Width(), copies[i].W);
        ASSERT_EQ(w().picCol(i).Height(), copies[i].H);
    }

    // A whole run, so that half a twip more or less moves some pictures by a pixel.
    const std::vector<float> draws = DrawsOfARun(3 * 1000);
    After(998, [&] { ClickCanvas(); });
    ClickTiling();

    ASSERT_EQ(paints.size(), 1001u);
    int wrong = 0;
    for (size_t i = 0; i < 1000; ++i) {
        SCOPED_TRACE(i);
        const int j = int(i % 5);
        EXPECT_EQ(SlotOf(paints[i]), j);
        const QRect expected = TiledTarget(draws[3 * i], draws[3 * i + 1], draws[3 * i + 2], copies[j]);
        if (paints[i].target != expected && ++wrong <= 3) {
            EXPECT_EQ(paints[i].target, expected);
        }
    }
    EXPECT_EQ(wrong, 0);
    // (12000 - 1800) / 2 = 5100 and (9000 - 900) / 2 = 4050 twips.
    EXPECT_EQ(paints.back().target, QRect(340, 270, 120, 60));
    EXPECT_EQ(SlotOf(paints.back()), 4);
}

// ------------------------------------------------------------ a blank start

TEST_F(CanvasTest, EveryRunStartsBlankAlsoAfterASave) {
    checkBlankAtNextPaint = true;
    After(7, [&] { ClickCanvas(); });
    ClickTiling();
    ASSERT_FALSE(AllOf(canvasImage(), kTeal));

    Click(w().cmdSave());
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_TRUE(InSlotView());

    checkBlankAtNextPaint = true;
    After(10 + 2, [&] { ClickCanvas(); });
    ClickTiling();
    EXPECT_TRUE(InCanvasView());

    Click(w().cmdFile());
    checkBlankAtNextPaint = true;
    After(15 + 1, [&] { ClickCanvas(); });
    ClickTiling();

    EXPECT_EQ(blankAtFirstPaint, std::vector<bool>({true, true, true}));
    EXPECT_EQ(rt::kDesktopColour, canvas().BackColor());
}

// ------------------------------------------------------------ buttons during the finishing pass

TEST_F(CanvasTest, FileDuringTheFinishingPassShowsTheSlotsAndTheRunFinishesHidden) {
    bool slotViewAtOnce = false;
    After(12, [&] { ClickCanvas(); });
    After(13, [&] {
        Click(w().cmdFile());
        slotViewAtOnce = InSlotView();
    });
    ClickTiling();

    EXPECT_TRUE(slotViewAtOnce);
    EXPECT_EQ(tiledPictures, 15);
    ASSERT_EQ(paints.size(), 16u);
    EXPECT_EQ(FinishingPaints(), std::vector<size_t>{15});
    EXPECT_TRUE(InSlotView());
    EXPECT_TRUE(SamePixels(Part(canvasImage(), kBuiltInFinishing), rt::WidgetOf(w().picCol(4)).PersistentImage()));
}

TEST_F(CanvasTest, SaveDuringTheFinishingPassWritesTheCanvasAsItIsThen) {
    QImage atSave;
    After(12, [&] { ClickCanvas(); });
    After(13, [&] {
        atSave = canvasImage().copy();
        Click(w().cmdSave());
    });
    ClickTiling();

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "[" + SavedPath() + "]という名前で作成しました。");
    EXPECT_EQ(tiledPictures, 15);
    ASSERT_EQ(paints.size(), 16u);
    EXPECT_EQ(FinishingPaints(), std::vector<size_t>{15});
    EXPECT_TRUE(InSlotView());

    const QImage saved(SavedFile());
    EXPECT_TRUE(SamePixels(saved, atSave));
    // The rest of the pass and the finishing picture went on the hidden canvas.
    EXPECT_FALSE(SamePixels(saved, canvasImage()));
    EXPECT_TRUE(SamePixels(Part(canvasImage(), kBuiltInFinishing), rt::WidgetOf(w().picCol(4)).PersistentImage()));
}

TEST_F(CanvasTest, QuitDuringTheFinishingPassEndsTheProgramAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool quitPressed = false;
            onCanvasPaint = [&](const CanvasPaint&) {
                if (quitPressed) std::_Exit(2);  // the run went on
            };
            After(12, [&] { ClickCanvas(); });
            After(13, [&] {
                quitPressed = true;
                Click(w().cmdQuit());
            });
            ClickTiling();
            std::_Exit(3);  // the handler returned
        },
        testing::ExitedWithCode(0), "");
}

// ------------------------------------------------------------ Tiling during a run's last round

TEST_F(CanvasTest, TilingDuringTheLastRoundStartsAfreshOnABlankCanvasAndTheOldRunIsOver) {
    bool disabledAgain = false;
    After(7, [&] { ClickCanvas(); });
    After(8, [&] {
        checkBlankAtNextPaint = true;
        ClickTiling();
    });
    After(9, [&] { disabledAgain = ButtonsEnabled(false) && InCanvasView(); });
    After(11, [&] { ClickCanvas(); });  // pass 1 of the new run
    ClickTiling();

    EXPECT_TRUE(disabledAgain);
    EXPECT_EQ(blankAtFirstPaint, std::vector<bool>{true});
    // 8 of the first run, then the new run's pass and its centred picture; the first run paints nothing more.
    EXPECT_EQ(tiledPictures, 13);
    EXPECT_EQ(paints.size(), 14u);
    EXPECT_EQ(FinishingPaints(), std::vector<size_t>({13}));
    EXPECT_TRUE(ButtonsEnabled(true));
    EXPECT_TRUE(InCanvasView());
}

// A click queued as a person makes it: handled by the next pump, after whatever was queued before it.
void QueueClick(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

TEST_F(CanvasTest, TilingInTheLastRoundHidesDisablesAndBlanksBeforeTheNextInputSoAQueuedSaveDoesNothing) {
    bool seenAfterTiling = false, disabled = false, canvasView = false, blank = false;
    After(7, [&] { ClickCanvas(); });
    After(8, [&] {
        // Tiling, then Save, then a look, all handled by the next pump in this order.
        QueueClick(rt::WidgetOf(&w().cmdTiling()));
        QueueClick(rt::WidgetOf(&w().cmdSave()));
        QMetaObject::invokeMethod(
            rt::WidgetOf(&w()),
            [&] {
                seenAfterTiling = true;
                disabled = ButtonsEnabled(false);
                canvasView = InCanvasView();
                blank = AllOf(canvasImage(), kTeal);
            },
            Qt::QueuedConnection);
    });
    After(12, [&] { ClickCanvas(); });  // in the new run's first pass
    ClickTiling();

    ASSERT_TRUE(seenAfterTiling);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(canvasView);
    EXPECT_TRUE(blank);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFile::exists(SavedFile()));
    // 9 of the first run, the new run's pass, its centred picture.
    EXPECT_EQ(tiledPictures, 14);
    EXPECT_EQ(FinishingPaints(), std::vector<size_t>({14}));
    EXPECT_TRUE(ButtonsEnabled(true));
    EXPECT_TRUE(InCanvasView());
}

TEST_F(CanvasTest, ANewRunThatRunsOutEndsWithoutTakingUpTheOldOne) {
    After(7, [&] { ClickCanvas(); });
    After(8, [&] { ClickTiling(); });
    ClickTiling();

    EXPECT_EQ(tiledPictures, 8 + 1000);
    EXPECT_EQ(paints.size(), 1008u);
    EXPECT_TRUE(FinishingPaints().empty());
    EXPECT_TRUE(ButtonsEnabled(false));
    EXPECT_TRUE(InCanvasView());
}

// Each restart is a canvas click and a Tiling click in the round the click lets finish;
// then a last canvas click stops the run.
struct RestartCase {
    const char* name;
    int restarts;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class RestartTest : public CanvasTest, public testing::WithParamInterface<RestartCase> {};

TEST_P(RestartTest, StackStaysBoundedEveryStartIsBlankAndTheStoppedRunEndsAfterItsRound) {
    const int restarts = GetParam().restarts;
    // The pump's own frame sits deeper for every run nested inside another.
    uintptr_t shallowest = 0, deepest = UINTPTR_MAX;
    // The frame's own address: a local's may lie on AddressSanitizer's separate stack.
    auto noteDepth = [&] {
        const auto at = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        shallowest = std::max(shallowest, at);
        deepest = std::min(deepest, at);
    };
    QRect lastTarget;
    bool checkStart = false;
    int starts = 0, blankStarts = 0, disabledStarts = 0;
    onCanvasPaint = [&](const CanvasPaint& paint) {
        if (checkStart) {
            checkStart = false;
            ++starts;
            // The previous picture was painted where the canvas must now be blank again.
            const QRect seen = lastTarget.intersected(QRect(0, 0, kScreenPixelsWide, kScreenPixelsHigh));
            if (!seen.isEmpty() && AllOf(Part(canvasImage(), seen), kTeal)) ++blankStarts;
            if (ButtonsEnabled(false) && InCanvasView()) ++disabledStarts;
        }
        lastTarget = paint.target;
    };
    for (int n = 1; n <= restarts; ++n)
        After(n, [&] {
            noteDepth();
            ClickCanvas();
            checkStart = true;
            ClickTiling();
        });
    int stoppedAt = 0;
    After(restarts + 2, [&] {
        noteDepth();
        ClickCanvas();
        stoppedAt = tiledPictures;
    });
    ClickTiling();

    EXPECT_LT(shallowest - deepest, 64u * 1024) << "runs nest inside each other";
    EXPECT_EQ(starts, restarts);
    EXPECT_EQ(blankStarts, restarts);
    EXPECT_EQ(disabledStarts, restarts);
    // The stop came in picture 2 of the last run's first pass: 3 more, then the centred one, then the end.
    EXPECT_EQ(stoppedAt, restarts + 2);
    EXPECT_EQ(tiledPictures, restarts + 5);
    EXPECT_EQ(FinishingPaints(), std::vector<size_t>({size_t(restarts + 5)}));
    EXPECT_TRUE(ButtonsEnabled(true));
}

INSTANTIATE_TEST_SUITE_P(Clicks, RestartTest,
                         testing::Values(RestartCase{"FourRestarts", 4}, RestartCase{"ThreeThousandRestarts", 3000}),
                         [](const testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

// ------------------------------------------------------------ access keys in quick succession

// An access key clicks its button a moment after the key (the pressed look shows
// first), so a second key pressed at once lands after the first one's click.
class QuickKeys : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        QApplication::setActiveWindow(rt::WidgetOf(&w()));
        for (rt::CommandButton* button : {&w().cmdFile(), &w().cmdTiling(), &w().cmdSave(), &w().cmdQuit()})
            QObject::connect(rt::WidgetOf(button), &QAbstractButton::clicked, [this, button] { ++qtClicks[button]; });
    }
    // Through the window, as the platform delivers keys, so that shortcuts are matched.
    void AltKey(Qt::Key key) { QTest::keyClick(rt::WidgetOf(w()).windowHandle(), key, Qt::AltModifier); }

    // The clicks Qt delivered to each button, whether it was enabled or not.
    std::map<rt::CommandButton*, int> qtClicks;
};

struct QuickKeyCase {
    const char* name;
    Qt::Key second;
    rt::CommandButton& (vizOdeRodid::*button)();
};

void PrintTo(const QuickKeyCase& c, std::ostream* os) { *os << c.name; }

class QuickKeysTest : public QuickKeys, public testing::WithParamInterface<QuickKeyCase> {};

TEST_P(QuickKeysTest, AButtonTheRunDisabledBeforeItsKeyClickedItDoesNothing) {
    const QuickKeyCase c = GetParam();
    rt::CommandButton& second = (w().*c.button)();
    // The run is stopped only once the second key's click has come, inside the run or after it.
    bool stopped = false;
    onPump = [&] {
        if (!stopped && qtClicks[&second] > 0) {
            stopped = true;
            ClickCanvas();
        }
    };
    AltKey(Qt::Key_T);
    AltKey(c.second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qtClicks[&second] > 0 && qtClicks[&w().cmdTiling()] > 0; }, 10'000));
    onPump = nullptr;
    if (!stopped) {
        // The run ended by itself before the second click came.
        EXPECT_EQ(tiledPictures, 1000);
        ClickCanvas();
    }

    // One run, stopped by the canvas click: the canvas in view, the buttons back on.
    EXPECT_TRUE(InCanvasView());
    EXPECT_TRUE(ButtonsEnabled(true));
    EXPECT_LE(FinishingPaints().size(), 1u);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFile::exists(SavedFile()));
    // And every button works.
    Click(w().cmdFile());
    EXPECT_TRUE(InSlotView());
    Click(w().cmdSave());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(QFile::exists(SavedFile()));
}

INSTANTIATE_TEST_SUITE_P(TilingThen, QuickKeysTest,
                         testing::Values(QuickKeyCase{"File", Qt::Key_F, &vizOdeRodid::cmdFile},
                                         QuickKeyCase{"Save", Qt::Key_S, &vizOdeRodid::cmdSave}),
                         [](const testing::TestParamInfo<QuickKeyCase>& info) { return info.param.name; });

TEST_F(QuickKeys, TilingPressedRightAfterSaveDoesNothingWhileSavesMessageIsOpen) {
    After(3, [&] { ClickCanvas(); });
    ClickTiling();
    ASSERT_TRUE(ButtonsEnabled(true));
    const int pictures = tiledPictures;
    // The mouse click that made the canvas is not the key's: only the keys' clicks count from here.
    qtClicks.clear();
    // Where Tiling's click found the program once it had handled it: inside Save's message or not.
    int tilingInsideTheBox = 0;
    int tilingOutsideTheBox = 0;
    QObject watching;
    QObject::connect(rt::WidgetOf(&w().cmdTiling()), &QAbstractButton::clicked, &watching, [&] {
        ++(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) ? tilingInsideTheBox : tilingOutsideTheBox);
    });
    // The message box itself, closed once Tiling's click has come while it was open.
    rt::SetMessageBoxHandlerForTests(nullptr);
    int boxes = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && qtClicks[&w().cmdTiling()] > 0) {
            ++boxes;
            box->accept();
        }
    });
    closer.start(5);
    AltKey(Qt::Key_S);
    AltKey(Qt::Key_T);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes > 0 && !QApplication::activeModalWidget(); }, 10'000));
    closer.stop();

    // Tiling's click came once, while the message was open; Save ran to its end; no run
    // started, from inside its message or after it.
    EXPECT_EQ(tilingInsideTheBox, 1);
    EXPECT_EQ(tilingOutsideTheBox, 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(QFile::exists(SavedFile()));
    EXPECT_EQ(tiledPictures, pictures);
    EXPECT_TRUE(InSlotView());
    EXPECT_TRUE(ButtonsEnabled(true));
}

TEST_F(QuickKeys, QuitPressedRightAfterTilingDoesNotEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rt::SetPacingForTests(false);  // the child process starts with the run time as shipped
            AltKey(Qt::Key_T);
            AltKey(Qt::Key_Q);
            // 7: both clicks came and the program still runs.
            const bool came = QTest::qWaitFor([&] { return qtClicks[&w().cmdQuit()] > 0; }, 10'000);
            std::_Exit(came && qtClicks[&w().cmdTiling()] > 0 ? 7 : 8);
        },
        testing::ExitedWithCode(7), "");
}

// ------------------------------------------------------------ presenting

// Collects the regions the canvas repaints on screen.
class RepaintRecorder : public QObject {
public:
    QRegion region;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(CanvasTest, EachPictureReachesTheScreenBeforeTheNextOneAndOnlyItsRectangle) {
    RepaintRecorder recorder;
    rt::WidgetOf(canvas()).installEventFilter(&recorder);
    int shown = 0;
    onCanvasPaint = [&](const CanvasPaint&) {
        if (paints.empty()) {
            recorder.region = QRegion();  // the canvas has just been shown whole
            return;
        }
        if (tiledPictures >= 60) return;  // the stop click repaints the buttons over the canvas
        const QRect previous = paints.back().target;
        const QRegion onScreen = QRegion(previous) & rt::WidgetOf(canvas()).visibleRegion();
        EXPECT_TRUE((onScreen - recorder.region).isEmpty()) << "picture " << paints.size() << " not presented";
        // The first present also brings the newly shown canvas; after that only the pictures.
        if (paints.size() > 1) {
            EXPECT_TRUE((recorder.region - QRegion(previous)).isEmpty()) << "picture " << paints.size() << " repainted more";
        }
        if (!onScreen.isEmpty()) ++shown;
        recorder.region = QRegion();
    };
    After(60, [&] { ClickCanvas(); });
    ClickTiling();
    rt::WidgetOf(canvas()).removeEventFilter(&recorder);

    EXPECT_GT(shown, 40);
}

}  // namespace
}  // namespace canvastest
