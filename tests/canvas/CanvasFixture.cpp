/*
 * Drives a real main window through a test with its surroundings replaced: screen, program folder,
 * random seed and message boxes. Hooks on painting and on the event pump record what the canvas
 * receives and let a test act in the middle of a run, which otherwise would not return until it
 * ended. SetUp puts the surroundings in place before the window loads and the hooks after it;
 * TearDown removes them all before the window goes. The query functions compare the recorded
 * paints and the controls' state with what a test expects, and the image functions compare pixels
 * without alpha.
 */
#include "CanvasFixture.h"

#include <QTest>
#include <cstdlib>

#include "runtime/App.h"
#include "runtime/DoEvents.h"
#include "runtime/MsgBox.h"
#include "runtime/PictureImage.h"
#include "runtime/Random.h"
#include "runtime/Screen.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"

namespace {
// Before main creates the application: the screen these tests assume.
const bool kScreenChosen = [] {
    // The last argument replaces a platform already set in the environment, so the tests don't
    // depend on the caller's display.
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" CANVAS_TEST_SCREEN_CONFIG, 1);
    return true;
}();
}  // namespace

namespace canvastest {

void CanvasTest::SetUp() {
    ASSERT_TRUE(kScreenChosen);
    // 800 pixels x 15 twips = 12000. On another screen the fixed pixel positions in the tests
    // would be wrong, so the test stops here.
    ASSERT_EQ(rt::Screen::Width(), 12000.0f) << "the 800 x 600 test screen is not in use";
    ASSERT_EQ(rt::Screen::Height(), 9000.0f);
    ASSERT_TRUE(folder_.isValid());
    rt::App::SetPathForTests(folder_.path().toStdString());
    rt::SetRandomSeedForTests(20240611u);
    rt::SetMessageBoxHandlerForTests([this](const std::string& text, int style, const std::string& title) {
        messages.push_back({text, style, title});
    });

    window_ = std::make_unique<vizOdeRodid>();
    window_->Load();

    rt::SetPaintHookForTests([this](const rt::PictureBox& box, const rt::Picture& picture,
                                                const QRect& target) {
        if (&box != &canvas()) return;
        // The cache key identifies the source image without copying it; SlotOf later matches it
        // with the slots' copies.
        const CanvasPaint paint{target, picture.Pixels().cacheKey()};
        if (checkBlankAtNextPaint) {
            // Cleared before the check, so setting the flag once gives one entry in
            // blankAtFirstPaint.
            checkBlankAtNextPaint = false;
            blankAtFirstPaint.push_back(canvasImage().size() == rt::WidgetOf(canvas()).size() &&
                                        AllOf(canvasImage(), kTeal));
        }
        if (onCanvasPaint) onCanvasPaint(paint);
        // Recorded after the callback, so inside onCanvasPaint the list holds only the earlier
        // paints.
        paints.push_back(paint);
    });
    rt::SetDoEventsHookForTests([this] {
        // Counted from 1 and before the actions run, so a nested run goes on from the next number.
        const int n = ++tiledPictures;
        const auto due = script_.find(n);
        if (due != script_.end()) {
            // Taken out first: an action may start a run that pumps again.
            const std::vector<std::function<void()>> actions = std::move(due->second);
            script_.erase(due);
            for (const auto& action : actions) action();
        }
        if (onPump) onPump();
    });
}

void CanvasTest::TearDown() {
    // The hooks capture this fixture and use its window, so they are removed while both still
    // exist.
    rt::SetDoEventsHookForTests(nullptr);
    rt::SetPaintHookForTests(nullptr);
    rt::SetMessageBoxHandlerForTests(nullptr);
    rt::SetRandomSeedForTests(std::nullopt);
    rt::App::SetPathForTests("");
    window_.reset();
}

// The point is the centre of the 800 x 600 canvas.
void CanvasTest::ClickCanvas() { QTest::mouseClick(rt::WidgetOf(&canvas()), Qt::LeftButton, {}, QPoint(400, 300)); }

void CanvasTest::Click(rt::CommandButton& button) { QTest::mouseClick(rt::WidgetOf(&button), Qt::LeftButton); }

// Compares with the slots' present copies: once a slot is rendered again, its earlier paints no
// longer match and give -1.
int CanvasTest::SlotOf(const CanvasPaint& paint) {
    for (int j = 0; j <= 4; ++j)
        if (rt::WidgetOf(w().picCol(j)).PersistentImage().cacheKey() == paint.sourceKey) return j;
    return -1;
}

std::vector<size_t> CanvasTest::FinishingPaints() {
    // Only the finishing picture is slot 4's copy at its own size, centred.
    const QSize own = rt::WidgetOf(w().picCol(4)).PersistentImage().size();
    // A copy of 240 x 180 pixels has its corner at ((800 - 240) / 2, (600 - 180) / 2) = (280,
    // 210).
    const QPoint corner((kScreenPixelsWide - own.width()) / 2, (kScreenPixelsHigh - own.height()) / 2);
    std::vector<size_t> found;
    for (size_t i = 0; i < paints.size(); ++i)
        if (SlotOf(paints[i]) == 4 && paints[i].target == QRect(corner, own)) found.push_back(i);
    return found;
}

// All four buttons must agree, so a mixed state is false for either argument.
bool CanvasTest::ButtonsEnabled(bool enabled) {
    return w().cmdFile().Enabled() == enabled && w().cmdQuit().Enabled() == enabled &&
           w().cmdSave().Enabled() == enabled && w().cmdTiling().Enabled() == enabled;
}

// Not the opposite of InCanvasView: when only some of the slot pictures show, both are false.
bool CanvasTest::InSlotView() {
    if (canvas().Visible()) return false;
    for (int i = 0; i <= 4; ++i)
        if (!w().picZoom(i).Visible() || !w().picCol(i).Visible()) return false;
    return true;
}

bool CanvasTest::InCanvasView() {
    if (!canvas().Visible()) return false;
    for (int i = 0; i <= 4; ++i)
        if (w().picZoom(i).Visible() || w().picCol(i).Visible()) return false;
    return true;
}

// The colour must come with a zero top byte, as kTeal does, since the alpha of each pixel is
// masked off before comparing. An image without pixels passes.
bool AllOf(const QImage& image, QRgb colour) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0x00FFFFFF) != colour) return false;
    }
    return true;
}

QImage Part(const QImage& image, const QRect& rect) { return image.copy(rect).convertToFormat(QImage::Format_RGB32); }

bool SamePixels(const QImage& a, const QImage& b) {
    // Checked first because the loops read both images by the size of the first.
    if (a.size() != b.size()) return false;
    const QImage ra = a.convertToFormat(QImage::Format_RGB32);
    const QImage rb = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < ra.height(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(ra.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(rb.constScanLine(y));
        for (int x = 0; x < ra.width(); ++x)
            if ((la[x] & 0x00FFFFFF) != (lb[x] & 0x00FFFFFF)) return false;
    }
    return true;
}

}  // namespace canvastest
