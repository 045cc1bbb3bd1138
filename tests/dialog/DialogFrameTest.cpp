// The selection dialog's frame: a fixed-size dialog with only a close box,
// which neither resizes, maximises nor minimises; OK is drawn as the default.
#include <QCoreApplication>
#include <QTest>

#include "DialogFixture.h"
#include "runtime/QtWidget.h"

namespace dialogtest {
namespace {

const QSize kDesigned(373, 238);  // 5595 x 3570 twips

TEST_F(DialogTest, TheFrameHasOnlyACloseBoxAndAFixedSize) {
    InDialog(0, [&](frmSelImage& d) {
        const Qt::WindowFlags flags = rt::WidgetOf(d).windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "only the hints below, not the platform's defaults";
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
        EXPECT_EQ(rt::WidgetOf(d).size(), kDesigned);
        // Equal bounds are what tells the window manager not to offer resizing or maximising.
        EXPECT_EQ(rt::WidgetOf(d).minimumSize(), kDesigned);
        EXPECT_EQ(rt::WidgetOf(d).maximumSize(), kDesigned);
    });
}

TEST_F(DialogTest, OKIsDrawnAsTheDefaultButton) {
    InDialog(0, [&](frmSelImage& d) {
        EXPECT_TRUE(rt::WidgetOf(d.cmdOK()).isDefault());
        EXPECT_FALSE(rt::WidgetOf(d.cmdNG()).isDefault());
    });
}

// Requests a window manager or a program (xdotool) may send: none changes the dialog.
struct FrameRequest {
    const char* name;
    void (*send)(frmSelImage&);
};

void PrintTo(const FrameRequest& r, std::ostream* os) { *os << r.name; }

class FrameRequestTest : public DialogTest, public testing::WithParamInterface<FrameRequest> {};

TEST_P(FrameRequestTest, LeavesTheDialogShownAtItsSizeAndModal) {
    InDialog(3, [&](frmSelImage& d) {
        const QPoint place = rt::WidgetOf(d).pos();
        GetParam().send(d);
        QCoreApplication::processEvents();
        EXPECT_EQ(rt::WidgetOf(d).size(), kDesigned);
        EXPECT_FALSE(rt::WidgetOf(d).isMinimized());
        EXPECT_FALSE(rt::WidgetOf(d).isMaximized());
        EXPECT_FALSE(rt::WidgetOf(d).isFullScreen());
        EXPECT_TRUE(rt::WidgetOf(d).isVisible());
        EXPECT_TRUE(Open(d));
        EXPECT_EQ(rt::WidgetOf(d).pos(), place);
        EXPECT_EQ(rt::WidgetOf(d).windowModality(), Qt::ApplicationModal);
        // Still the dialog that answers: Esc cancels it.
        QTest::keyClick(rt::WidgetOf(&d), Qt::Key_Escape);
        EXPECT_FALSE(d.Loaded());
    });
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FrameRequestTest,
    testing::Values(FrameRequest{"Minimise", [](frmSelImage& d) { rt::WidgetOf(d).showMinimized(); }},
                    FrameRequest{"MinimiseState",
                                 [](frmSelImage& d) { rt::WidgetOf(d).setWindowState(Qt::WindowMinimized); }},
                    FrameRequest{"Maximise", [](frmSelImage& d) { rt::WidgetOf(d).showMaximized(); }},
                    FrameRequest{"FullScreen", [](frmSelImage& d) { rt::WidgetOf(d).showFullScreen(); }},
                    FrameRequest{"Resize", [](frmSelImage& d) { rt::WidgetOf(d).resize(600, 400); }},
                    FrameRequest{"ResizeSmaller", [](frmSelImage& d) { rt::WidgetOf(d).resize(100, 50); }}),
    [](const testing::TestParamInfo<FrameRequest>& info) { return info.param.name; });

}  // namespace
}  // namespace dialogtest
