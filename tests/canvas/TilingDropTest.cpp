// Files dropped on a slot are refused while a tiling run goes on, even once its
// stopping click has brought the slots back, and in the canvas view; Tiling
// pressed while dropped files load leaves the rest of them out.
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include "CanvasFixture.h"
#include "runtime/QtWidget.h"
#include "support/Drops.h"
#include "support/HeldDecode.h"
#include "support/TestPictures.h"

namespace canvastest {
namespace {

class TilingDrops : public CanvasTest {
protected:
    std::string file;
    void SetUp() override {
        CanvasTest::SetUp();
        file = testpics::Write(testpics::Gradient(40, 20), folder().filePath("a.bmp"), "BMP");
        ASSERT_FALSE(file.empty());
    }
    testdrops::Answer DropOnSlot1() { return testdrops::Drop(rt::WidgetOf(w().picZoom(1)), testdrops::UriList({file})); }
    bool Slot1Unchanged() { return w().picSrc(1).Picture().SameObject(w().picSrc(0).Picture()); }
};

TEST_F(TilingDrops, RefusedDuringARunInEitherView) {
    testdrops::Answer inCanvasView, inSlotView;
    bool slotViewDuringRun = false;
    After(3, [&] { inCanvasView = DropOnSlot1(); });
    After(4, [&] {
        // The stopping click lets the run finish its round; File shows the slots meanwhile.
        ClickCanvas();
        Click(w().cmdFile());
        slotViewDuringRun = InSlotView();
        inSlotView = DropOnSlot1();
    });
    ClickTiling();
    ASSERT_TRUE(slotViewDuringRun);
    for (const testdrops::Answer& answer : {inCanvasView, inSlotView}) {
        EXPECT_FALSE(answer.enterTaken);
        EXPECT_FALSE(answer.dropTaken);
    }
    EXPECT_TRUE(Slot1Unchanged());
    EXPECT_TRUE(messages.empty());

    // Once the run is over the slot view takes files again.
    EXPECT_TRUE(DropOnSlot1().dropTaken);
    EXPECT_FALSE(Slot1Unchanged());
}

TEST_F(TilingDrops, RefusedInTheCanvasViewAfterARun) {
    After(2, [&] { ClickCanvas(); });
    ClickTiling();
    ASSERT_TRUE(InCanvasView());
    EXPECT_FALSE(DropOnSlot1().dropTaken);
    EXPECT_TRUE(Slot1Unchanged());
    Click(w().cmdFile());
    EXPECT_TRUE(DropOnSlot1().dropTaken);
    EXPECT_FALSE(Slot1Unchanged());
}

TEST_F(TilingDrops, TilingPressedWhileDroppedFilesLoadLeavesTheRestOut) {
    const std::string slow = testsupport::WriteProgressiveJpeg(folder().filePath("slow.jpg").toStdString(), 1200, 800);
    ASSERT_FALSE(slow.empty());
    const std::string b = testpics::Write(testpics::Gradient(44, 24), folder().filePath("b.bmp"), "BMP");
    const rt::Picture builtIn = w().picSrc(0).Picture();
    testsupport::HeldDecode held(slow);
    bool pressed = false, ran = false, busyDuringRun = true;
    After(2, [&] {
        ran = true;
        busyDuringRun = QGuiApplication::overrideCursor() != nullptr;
        ClickCanvas();
    });
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (pressed || !held.Holding()) return;
        pressed = true;
        turns.stop();
        ClickTiling();
        held.Release();
    });
    turns.start();
    testdrops::Drop(rt::WidgetOf(w().picZoom(0)), testdrops::UriList({file, slow, b}));
    ASSERT_TRUE(pressed) << "no event was handled while the file decoded";
    EXPECT_TRUE(ran);
    EXPECT_FALSE(busyDuringRun);
    EXPECT_TRUE(InCanvasView());
    EXPECT_FLOAT_EQ(w().picSrc(0).Width(), 40 * 15.0f);
    EXPECT_TRUE(w().picSrc(1).Picture().SameObject(builtIn));
    EXPECT_TRUE(w().picSrc(2).Picture().SameObject(builtIn));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace canvastest
