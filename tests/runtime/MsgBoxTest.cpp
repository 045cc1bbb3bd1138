// Message boxes: plain text whatever the text holds, over the window they
// belong to, with the program's icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <ostream>

#include "runtime/MsgBox.h"

namespace {

// Opens real modal message boxes with rt::rtcMsgBox and checks what the user would see.
// ShowAndInspect queues a callback, makes the blocking call, and the callback copies the open
// box's state into a Shown and closes the box. The MsgBox fixture first sets the application's
// icon and activates a window, since the tests compare the box's parent, place and icon with
// these. A Shown whose box was not found has seen false, which each test asserts before reading
// the rest.
struct Shown {
    bool seen = false;
    QWidget* parent = nullptr;
    // AutoText differs from the PlainText the tests expect, so a format that was not read cannot
    // pass.
    Qt::TextFormat format = Qt::AutoText;
    QString labelText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    // A null QIcon also has key 0, so a box without an icon cannot match the program's.
    qint64 iconKey = 0;
    QRect geometry;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool iconShown = false;  // the box's icon label holds a picture
};

// Shows a box and looks at it while it is open, then closes it.
Shown ShowAndInspect(const std::string& text, int style = rt::vbCritical) {
    Shown shown;
    // The timer must be set before rtcMsgBox is called: that call blocks, and its own event loop
    // is what runs this callback.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown.seen = true;
        shown.parent = box->parentWidget();
        shown.format = box->textFormat();
        // QMessageBox has no accessor for its text label, so it is looked up by the object name Qt
        // gives it.
        if (const auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
            shown.labelText = label->text();
            shown.labelFormat = label->textFormat();
        }
        shown.iconKey = box->windowIcon().cacheKey();
        shown.geometry = box->frameGeometry();
        shown.title = box->windowTitle();
        shown.icon = box->icon();
        // The icon label is found by Qt's internal name too. isVisibleTo asks whether the label
        // itself is hidden within the box.
        if (const auto* label = box->findChild<QLabel*>("qt_msgboxex_icon_label"))
            shown.iconShown = !label->pixmap().isNull() && label->isVisibleTo(box);
        // Ends the box's event loop; without it rtcMsgBox would not return and the test would
        // hang.
        box->accept();
    });
    EXPECT_EQ(rt::rtcMsgBox(text, style, "Tessaly Dudez"), rt::vbOK);
    return shown;
}

QIcon ProgramIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::magenta);
    return QIcon(pixmap);
}

class MsgBox : public testing::Test {
protected:
    void SetUp() override {
        QApplication::setWindowIcon(icon);
        // Far from the screen's centre, so that a box centred on the screen is not over it.
        window.setGeometry(10, 30, 300, 200);
        // Showing, activating and then handling pending events lets the window become the active
        // one before a box is opened.
        window.show();
        window.activateWindow();
        QApplication::processEvents();
    }
    // The window icon belongs to the whole application, so it is cleared for the tests that
    // follow.
    void TearDown() override { QApplication::setWindowIcon(QIcon()); }
    QIcon icon = ProgramIcon();
    QWidget window;
};

TEST_F(MsgBox, ShowsMarkupAsPlainText) {
    // As rich text the <b> tags would vanish and &amp; would turn into &. The line break and the
    // Japanese text must survive as well.
    const std::string text = "[/home/a/<b>x</b> &amp; y/Tessaly.bmp]を作成できませんでした。\n書き込み権限がありません。";
    const Shown shown = ShowAndInspect(text);
    ASSERT_TRUE(shown.seen) << "no message box was shown";
    EXPECT_EQ(shown.format, Qt::PlainText);
    // Checked on the label too, since that is what draws the text.
    EXPECT_EQ(shown.labelFormat, Qt::PlainText);
    EXPECT_EQ(shown.labelText.toStdString(), text);
    EXPECT_EQ(shown.title, "Tessaly Dudez");
}

TEST_F(MsgBox, IsShownOverItsWindowWithTheProgramsIcon) {
    const Shown shown = ShowAndInspect("[/tmp/Tessaly.bmp]という名前で作成しました。");
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.parent, &window);
    // The centre is tested, not the whole frame, because the box may be larger than the 300 x 200
    // window.
    EXPECT_TRUE(window.frameGeometry().contains(shown.geometry.center()))
        << "box centred at " << shown.geometry.center().x() << "," << shown.geometry.center().y();
    EXPECT_EQ(shown.iconKey, icon.cacheKey());
}

TEST_F(MsgBox, BelongsToTheModalWindowWhenOneIsOpen) {
    QWidget dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    // The fixture's window ends near x 310 and y 230, so a centre inside this dialog cannot also
    // lie in that window.
    dialog.setGeometry(400, 500, 200, 150);
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    const Shown shown = ShowAndInspect("[/tmp/<i>a</i>.jpg]を画像として読み込めませんでした。");
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.parent, &dialog);
    EXPECT_TRUE(dialog.frameGeometry().contains(shown.geometry.center()));
    EXPECT_EQ(shown.iconKey, icon.cacheKey());
}

struct IconCase {
    const char* name;
    int style;
    QMessageBox::Icon icon;
};

// GoogleTest calls this to print a parameter; otherwise it would dump the struct's bytes.
void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class MsgBoxIcon : public MsgBox, public testing::WithParamInterface<IconCase> {};

TEST_P(MsgBoxIcon, ShowsTheIconItsStyleNames) {
    const Shown shown = ShowAndInspect("[/tmp/Tessaly.bmp]という名前で作成しました。", GetParam().style);
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.icon, GetParam().icon);
    // Looks at the picture really shown, as icon() alone would not prove that one is drawn.
    EXPECT_EQ(shown.iconShown, GetParam().icon != QMessageBox::NoIcon);
}

INSTANTIATE_TEST_SUITE_P(Styles, MsgBoxIcon,
                         testing::Values(IconCase{"Information", rt::vbInformation, QMessageBox::Information},
                                         IconCase{"Critical", rt::vbCritical, QMessageBox::Critical},
                                         IconCase{"Plain", 0, QMessageBox::NoIcon}),
                         [](const testing::TestParamInfo<IconCase>& info) { return info.param.name; });

}  // namespace
