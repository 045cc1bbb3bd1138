// What assistive technology learns of the main window: its role and title, and
// for each slot box its role, name, description and tip.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <string>

#include "app/vizOdeRodid.h"
#include "runtime/PictureFiles.h"
#include "runtime/QtWidget.h"
#include "support/TestPictures.h"

namespace {

// Qt keeps the interface it returns, so the tests do not delete it. It is null for a widget
// without one.
QAccessibleInterface* Accessible(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

std::string Text(QAccessibleInterface* item, QAccessible::Text which) { return item->text(which).toStdString(); }

// The description expected of a slot box that still has its built-in picture.
const char* const kBuiltIn = "表示中: 組み込みの画像。右クリックかメニューキーで別の画像を選べます。";

// Each test gets a main window of its own, loaded before the body runs, so a picture put into a
// slot by one test is not there in the next.
struct AccessibleNames : testing::Test {
    vizOdeRodid w;
    void SetUp() override { w.Load(); }
};

TEST_F(AccessibleNames, TheMainWindowIsAFrameTitledTessalyDudez) {
    QAccessibleInterface* window = Accessible(rt::WidgetOf(&w));
    // Stops the test here, as the lines below dereference the interface.
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Window);  // a frame over AT-SPI
    EXPECT_EQ(Text(window, QAccessible::Name), "Tessaly Dudez");
    EXPECT_FALSE(window->state().modal);
}

TEST_F(AccessibleNames, EachSlotBoxIsAPictureNamedForItsSlotAndWhatItIs) {
    for (int i = 0; i <= 4; ++i) {
        // Slots are indexed from 0 but named from 1: index 4 is called 画像 5.
        const std::string n = std::to_string(i + 1);
        const struct {
            rt::PictureBox& box;
            std::string name;
        } boxes[] = {{w.picZoom(i), "画像 " + n + "のプレビュー"}, {w.picCol(i), "画像 " + n + "の青いコピー"}};
        for (const auto& b : boxes) {
            // Adds the box's name to a failure, which would otherwise not tell which of the ten
            // boxes it came from.
            SCOPED_TRACE(b.box.Name());
            QAccessibleInterface* item = Accessible(rt::WidgetOf(&b.box));
            ASSERT_TRUE(item);
            EXPECT_EQ(item->role(), QAccessible::Graphic);
            EXPECT_EQ(Text(item, QAccessible::Name), b.name);
            EXPECT_EQ(Text(item, QAccessible::Description), kBuiltIn);
        }
    }
}

// A picture loaded from a file changes the description of both boxes of its slot. The name appears
// without its folder and keeps its spaces and Japanese characters.
TEST_F(AccessibleNames, ASlotsDescriptionNamesTheFileItShows) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = testpics::Write(testpics::Gradient(), folder.path() + "/夏 の 海.bmp", "BMP");
    // Index 3 is filled and index 2 left alone, so the last check would catch a description shared
    // between slots.
    w.ShowInSlot(3, rt::LoadPicture(path).Value());
    const std::string expected = "表示中: 夏 の 海.bmp。右クリックかメニューキーで別の画像を選べます。";
    EXPECT_EQ(Text(Accessible(rt::WidgetOf(&w.picZoom(3))), QAccessible::Description), expected);
    EXPECT_EQ(Text(Accessible(rt::WidgetOf(&w.picCol(3))), QAccessible::Description), expected);
    // The other slots still show the built-in picture.
    EXPECT_EQ(Text(Accessible(rt::WidgetOf(&w.picZoom(2))), QAccessible::Description), kBuiltIn);
}

TEST_F(AccessibleNames, TheCanvasSaysHowToStopTheRun) {
    QAccessibleInterface* canvas = Accessible(rt::WidgetOf(&w.Picture3()));
    EXPECT_EQ(Text(canvas, QAccessible::Name), "コラージュ");
    EXPECT_EQ(Text(canvas, QAccessible::Description), "クリックするか、Enter キーかスペースキーを押すと止まります。");
}

TEST_F(AccessibleNames, ATipOnEverySlotBoxSaysHowToChooseAPicture) {
    for (int i = 0; i <= 4; ++i)
        for (rt::PictureBox* box : {&w.picZoom(i), &w.picCol(i)}) {
            SCOPED_TRACE(box->Name());
            QWidget* widget = rt::WidgetOf(box);
            // What the pointer resting on the box asks for.
            QHelpEvent rest(QEvent::ToolTip, QPoint(10, 10), widget->mapToGlobal(QPoint(10, 10)));
            // Sent straight to the widget, so the test needs neither a real pointer nor the delay
            // before a tip.
            QApplication::sendEvent(widget, &rest);
            // Waits up to five seconds for the tip, running the event loop meanwhile.
            EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
            EXPECT_EQ(QToolTip::text().toStdString(), "右クリックかメニューキーで画像を選べます。");
            // Tips are shown through one shared QToolTip, so this one is dismissed before the next
            // box is asked.
            QToolTip::hideText();
        }
}

}  // namespace
