// What assistive technology learns of the selection dialog: a modal dialog
// titled for its slot, lists named for what they hold, folders by their names,
// and the slot telling which file it shows as the choice changes.
#include <QAccessible>
#include <QListWidget>
#include <QTest>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "runtime/QtWidget.h"

namespace dialogtest {
namespace {

QAccessibleInterface* Accessible(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

std::string Text(QAccessibleInterface* item, QAccessible::Text which) { return item->text(which).toStdString(); }

// The names of a list's entries as assistive technology reads them.
std::vector<std::string> ItemNames(QWidget* list) {
    std::vector<std::string> names;
    QAccessibleInterface* view = Accessible(list);
    for (int i = 0; i < view->childCount(); ++i)
        if (QAccessibleInterface* item = view->child(i); item && item->role() == QAccessible::ListItem)
            names.push_back(Text(item, QAccessible::Name));
    return names;
}

std::string Description(rt::PictureBox& box) { return Text(Accessible(rt::WidgetOf(&box)), QAccessible::Description); }

const std::string kHowToChoose = "右クリックかメニューキーで別の画像を選べます。";

TEST_F(DialogTest, ItIsAModalDialogTitledForItsSlot) {
    InDialog(2, [&](frmSelImage& d) {
        QAccessibleInterface* dialog = Accessible(rt::WidgetOf(&d));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->role(), QAccessible::Dialog);
        EXPECT_EQ(Text(dialog, QAccessible::Name), "画像 3の選択");
        EXPECT_TRUE(dialog->state().modal);
        // The main window behind it is no dialog, and not modal.
        EXPECT_EQ(Accessible(rt::WidgetOf(window.get()))->role(), QAccessible::Window);
        EXPECT_FALSE(Accessible(rt::WidgetOf(window.get()))->state().modal);
    });
}

TEST_F(DialogTest, EachListIsNamedForWhatItHolds) {
    InDialog(0, [&](frmSelImage& d) {
        QAccessibleInterface* drives = Accessible(rt::WidgetOf(&d.Drive1()));
        EXPECT_EQ(drives->role(), QAccessible::ComboBox);
        // Named for what it holds, not by the drive it shows; that is its value.
        EXPECT_EQ(Text(drives, QAccessible::Name), "ドライブ");
        EXPECT_EQ(Text(drives, QAccessible::Value), A);
        // Its entries stay reachable: the drives, each by its name.
        ASSERT_EQ(drives->childCount(), 1);
        std::vector<std::string> entries;
        for (int i = 0; i < drives->child(0)->childCount(); ++i)
            if (QAccessibleInterface* item = drives->child(0)->child(i); item->role() == QAccessible::ListItem)
                entries.push_back(Text(item, QAccessible::Name));
        EXPECT_EQ(entries, (std::vector<std::string>{A, B, C}));
        EXPECT_EQ(drives->child(0)->parent()->object(), drives->object());
        EXPECT_EQ(Text(Accessible(rt::WidgetOf(&d.Dir1())), QAccessible::Name), "フォルダー");
        EXPECT_EQ(Text(Accessible(rt::WidgetOf(&d.File1())), QAccessible::Name), "画像ファイル");
    });
}

TEST_F(DialogTest, FoldersAreNamedWithoutTheirIndentation) {
    InDialog(0, [&](frmSelImage& d) {
        // The chain from drive A down to the program's folder, then its subfolder; the
        // list indents them, the names do not carry it.
        ASSERT_EQ(Entries(rt::WidgetOf(d.Dir1())), (std::vector<std::string>{A, "  app", "    sub"}));
        EXPECT_EQ(ItemNames(rt::WidgetOf(&d.Dir1())), (std::vector<std::string>{A, "app", "sub"}));
        EXPECT_EQ(ItemNames(rt::WidgetOf(&d.File1())), (std::vector<std::string>{"a.bmp", "b.jpg", "PHOTO.JPG"}));
    });
}

TEST_F(DialogTest, TheSlotTellsWhichFileItShowsAsTheChoiceChanges) {
    const std::string builtIn = "表示中: 組み込みの画像。" + kHowToChoose;
    InDialog(1, [&](frmSelImage& d) {
        d.chkPreview().SetValue(1);
        ClickEntry(rt::WidgetOf(d.File1()), 1);
        AwaitPreviews();
        EXPECT_EQ(Description(window->picZoom(1)), "表示中: b.jpg。" + kHowToChoose);
        EXPECT_EQ(Description(window->picCol(1)), "表示中: b.jpg。" + kHowToChoose);
        QTest::mouseClick(rt::WidgetOf(&d.cmdNG()), Qt::LeftButton);
    });
    // Cancel put the built-in picture back, and the slot says so.
    EXPECT_EQ(Description(window->picZoom(1)), builtIn);
    InDialog(1, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
    });
    EXPECT_EQ(Description(window->picCol(1)), "表示中: a.bmp。" + kHowToChoose);
    EXPECT_EQ(Description(window->picZoom(0)), builtIn);
}

}  // namespace
}  // namespace dialogtest
