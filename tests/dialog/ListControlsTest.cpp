// The drive, folder and file lists and the check box: what they list, and when
// their handlers run (at once, nested in an assignment that changes them, never
// for one that does not).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <sys/stat.h>

#include "DialogFixture.h"
#include "runtime/CheckBox.h"
#include "runtime/DirListBox.h"
#include "runtime/DriveListBox.h"
#include "runtime/Drives.h"
#include "runtime/FileListBox.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"

namespace dialogtest {
namespace {

using Strings = std::vector<std::string>;

// Two drives, a current folder on the first, and a form to hold the control under test. Handlers
// write to events, and the tests write their own marks such as "after" to the same log, so the
// order of entries shows whether a handler ran inside an assignment or later. Each control is a
// local of its test and so is destroyed before the form.
class ListControlsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        root = temp.path().toStdString();
        disk = MakeFolder(root + "/disk");
        other = MakeFolder(root + "/other");
        folder = MakeFolder(disk + "/pictures");
        // New controls take their first state from this: the file and folder lists start in
        // pictures, the drive list on disk. The temporary root is no drive here, so the chain of
        // folders begins at disk.
        rt::SetVolumesForTests({{disk, true}, {other, true}}, folder);
        form.resize(400, 400);
    }
    void TearDown() override { rt::UseRealVolumesForTests(); }

    QTemporaryDir temp;
    std::string root, disk, other, folder;
    QWidget form;
    std::vector<std::string> events;
};

TEST_F(ListControlsTest, FileListShowsMatchingRegularFilesSortedByName) {
    enum Kind { File, Folder, Pipe, LinkToPipe, BrokenLink };
    const struct {
        const char* name;
        Kind kind;
        bool listed;
    } entries[] = {
        {"b.jpg", File, true},          {"A.BMP", File, true},        {"PHOTO.JPG", File, true},
        {"c.Jpeg", File, true},         {"d.GIF", File, true},        {"日本 の 写真.jpg", File, true},
        {"notes.txt", File, false},     {"a.bmp.txt", File, false},   {"bmp", File, false},
        {"x.jpgx", File, false},        {".hidden.jpg", File, false}, {"photo.jpg", Folder, false},
        {"x.bmp", Pipe, false},         {"y.gif", LinkToPipe, false}, {"z.jpg", BrokenLink, false},
    };
    // The pattern has to match the whole name, in either case: a.bmp.txt, bmp and x.jpgx all fail.
    // The folder, pipe and links have matching names and are left out for what they are.
    for (const auto& e : entries) {
        const std::string path = folder + "/" + e.name;
        switch (e.kind) {
        case File: WriteBytes(path, "x"); break;
        case Folder: MakeFolder(path); break;
        case Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        // A link is judged by its target: this one leads to the pipe made just before it, the next
        // one to nothing.
        case LinkToPipe: ASSERT_TRUE(QFile::link(QString::fromStdString(folder + "/x.bmp"), QString::fromStdString(path))); break;
        case BrokenLink: ASSERT_TRUE(QFile::link(QString::fromStdString(folder + "/none"), QString::fromStdString(path))); break;
        }
    }
    rt::FileListBox list(rt::InWidget(&form));
    // The list has been filled on creation, so setting the pattern must filter it again without a
    // new SetPath.
    list.SetPattern("*.bmp;*.jpg;*.jpeg;*.gif");
    EXPECT_EQ(list.Path(), folder);  // a new list lists the current folder
    // Case is ignored in the order; by plain bytes PHOTO.JPG would come second, before b.jpg.
    EXPECT_EQ(Entries(rt::WidgetOf(list)),
              (Strings{"A.BMP", "b.jpg", "c.Jpeg", "d.GIF", "PHOTO.JPG", "日本 の 写真.jpg"}));
    for (int i = 0; i < list.ListCount(); ++i) EXPECT_EQ(list.List(i), Entries(rt::WidgetOf(list))[size_t(i)]);
    // An index just outside either end gives an empty name, not an error.
    EXPECT_EQ(list.List(-1), "");
    EXPECT_EQ(list.List(list.ListCount()), "");
}

TEST_F(ListControlsTest, FileListRunsClickForTheUsersSelectionOnly) {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) WriteBytes(folder + "/" + name, "x");
    MakeFolder(disk + "/empty");
    rt::FileListBox list(rt::InWidget(&form));
    // The list needs a size and must be shown for the clicks to land on its entries.
    rt::WidgetOf(list).resize(200, 200);
    rt::WidgetOf(list).show();
    list.onClick = [&] { events.push_back("click " + std::to_string(list.ListIndex())); };

    rt::WidgetOf(list).setFocus();
    QTest::keyClick(rt::WidgetOf(&list), Qt::Key_Down);  // from nothing to the first entry
    ClickEntry(rt::WidgetOf(list), 2);
    ClickEntry(rt::WidgetOf(list), 2);  // again: no change
    ClickEntry(rt::WidgetOf(list), 2, Qt::ControlModifier);  // cannot take the selection away
    QTest::keyClick(rt::WidgetOf(&list), Qt::Key_Up);
    list.SetListIndex(1);  // unchanged
    // Six actions give three events: Down selects 0, the click selects 2 and Up selects 1. The
    // repeated click, the Ctrl+click and the assignment of the same index change nothing and stay
    // silent.
    EXPECT_EQ(events, (Strings{"click 0", "click 2", "click 1"}));
    EXPECT_EQ(list.ListIndex(), 1);

    events.clear();
    list.SetPath(disk + "/empty");
    // The selection drops from 1 to none when the folder changes, and the empty log at the end
    // shows that this runs no click.
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.ListCount(), 0);
    list.SetPath(folder + "/");
    EXPECT_EQ(list.Path(), folder);
    // Coming back to the folder does not bring the old selection back.
    EXPECT_EQ(list.ListIndex(), -1);
    list.SetPath(root + "/no such folder");  // lists nothing, throws nothing
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(ListControlsTest, FolderListShowsTheChainThenVisibleSubfoldersByName) {
    for (const char* name : {"Zeta", "alpha", "Beta", ".hidden", "写真"}) MakeFolder(folder + "/" + name);
    WriteBytes(folder + "/file.bmp", "x");
    rt::DirListBox list(rt::InWidget(&form));
    EXPECT_EQ(list.Path(), folder);  // a new list shows the current folder
    Strings listed;
    for (int i = 0; i < list.ListCount(); ++i) listed.push_back(list.List(i));
    // List gives full paths: first the chain from the drive down to the folder shown, then its
    // subfolders in an order that ignores case. The hidden folder and the file are missing.
    EXPECT_EQ(listed, (Strings{disk, folder, folder + "/alpha", folder + "/Beta", folder + "/Zeta", folder + "/写真"}));
    // Disk is row 0 of the chain, so the folder shown is row 1.
    EXPECT_EQ(rt::WidgetOf(list).currentRow(), 1);  // the folder shown
    EXPECT_EQ(rt::WidgetOf(list).item(0)->text().toStdString(), disk);
}

TEST_F(ListControlsTest, FolderListRunsChangeNestedForAChangeOnly) {
    MakeFolder(folder + "/sub");
    MakeFolder(disk + "/later");
    rt::DirListBox list(rt::InWidget(&form));
    rt::WidgetOf(list).resize(200, 200);
    rt::WidgetOf(list).show();
    list.onChange = [&] { events.push_back("change " + list.Path()); };

    // The dot is resolved before comparing, so this names the folder already shown: it succeeds
    // and logs nothing.
    ASSERT_TRUE(list.SetPath(folder + "/."));  // the folder shown
    events.push_back("assign");
    ASSERT_TRUE(list.SetPath(folder + "/sub"));
    events.push_back("after");
    // The change stands between the two marks, so the handler ran inside SetPath, and it already
    // saw the new path.
    EXPECT_EQ(events, (Strings{"assign", "change " + folder + "/sub", "after"}));

    events.clear();
    const rt::Result<void> missing = list.SetPath(folder + "/missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Reason(), "フォルダー[" + folder + "/missing]が見つかりません。");
    EXPECT_EQ(list.Path(), folder + "/sub");
    rt::WidgetOf(list).setCurrentRow(0);  // moving the cursor opens nothing
    // The log was cleared before the failed assignment, so this covers both that and the cursor
    // move.
    EXPECT_TRUE(events.empty());
    // Return opens the row under the cursor, here row 0, the drive.
    QTest::keyClick(rt::WidgetOf(&list), Qt::Key_Return);
    EXPECT_EQ(events, (Strings{"change " + disk}));
    // A listed folder that went away is not opened; the list shows what is there now.
    events.clear();
    // The folder "later" lies directly in disk, so it is listed only since disk was opened above.
    // It is found by the end of its text because a row may show more than the bare name.
    const QList<QListWidgetItem*> found = rt::WidgetOf(list).findItems("later", Qt::MatchEndsWith);
    ASSERT_EQ(found.size(), 1);
    const int later = rt::WidgetOf(list).row(found.front());
    ASSERT_TRUE(QDir(QString::fromStdString(disk + "/later")).removeRecursively());
    // The row is still listed though its folder is gone, so the double-click is what makes the
    // list look again.
    DoubleClickEntry(rt::WidgetOf(list), later);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(list.Path(), disk);
    EXPECT_TRUE(rt::WidgetOf(list).findItems("later", Qt::MatchEndsWith).isEmpty());
}

TEST_F(ListControlsTest, DriveListRunsChangeNestedForAChangeOnly) {
    rt::DriveListBox list(rt::InWidget(&form));
    rt::WidgetOf(list).show();
    EXPECT_EQ(list.Drive(), disk);  // a new list shows the current drive
    EXPECT_EQ(rt::WidgetOf(list).count(), 2);
    list.onChange = [&] { events.push_back("change " + list.Drive()); };

    const struct {
        std::string assigned, drive;
        bool runs;
    } cases[] = {
        {disk, disk, false},
        {other + "/some/folder", other, true},  // the drive of a path
        {other, other, false},
        {"/nowhere", other, false},
        {"", other, false},
        {disk + "/", disk, true},
    };
    // The cases build on each other, as the list is not reset between them: "/nowhere" and the
    // empty string keep other because the second case chose it. That case names a folder that does
    // not exist, so a path need not be there to give its drive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assigned);
        events.clear();
        list.SetDrive(c.assigned);
        events.push_back("after");
        EXPECT_EQ(list.Drive(), c.drive);
        EXPECT_EQ(rt::WidgetOf(list).currentText().toStdString(), c.drive);
        EXPECT_EQ(events, (c.runs ? Strings{"change " + c.drive, "after"} : Strings{"after"}));
    }

    events.clear();
    // The last case left the list on disk, the first of two rows, so Down moves to other.
    QTest::keyClick(rt::WidgetOf(&list), Qt::Key_Down);  // the user's choice
    EXPECT_EQ(events, (Strings{"change " + other}));
}

TEST_F(ListControlsTest, CheckBoxRunsClickNestedForAChangeAndForTheUsersClick) {
    rt::CheckBox box(rt::InWidget(&form));
    box.SetCaption("プレビュー");
    rt::WidgetOf(box).resize(120, 20);
    rt::WidgetOf(box).show();
    box.onClick = [&] { events.push_back("click " + std::to_string(box.Value())); };
    const struct {
        int assigned;
        bool runs;
    } cases[] = {{0, false}, {1, true}, {1, false}, {0, true}};
    // The order matters here too: the first case shows that a new box is unchecked, and the last
    // leaves it unchecked for the user's clicks below.
    for (const auto& c : cases) {
        events.clear();
        box.SetValue(c.assigned);
        events.push_back("after");
        EXPECT_EQ(box.Value(), c.assigned);
        EXPECT_EQ(events, (c.runs ? Strings{"click " + std::to_string(c.assigned), "after"} : Strings{"after"}));
    }
    events.clear();
    // The click goes near the left edge at half height, where the check mark is drawn. It turns
    // the box from 0 to 1, and Space turns it back.
    QTest::mouseClick(rt::WidgetOf(&box), Qt::LeftButton, Qt::NoModifier, QPoint(7, rt::WidgetOf(box).height() / 2));
    QTest::keyClick(rt::WidgetOf(&box), Qt::Key_Space);
    EXPECT_EQ(events, (Strings{"click 1", "click 0"}));
}

}  // namespace
}  // namespace dialogtest
