// Drives on Linux: the drive of a path, the current drive and folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

#include "DialogFixture.h"
#include "runtime/DriveListBox.h"
#include "runtime/DriveQuestions.h"
#include "runtime/Drives.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"

namespace dialogtest {
namespace {

using Strings = std::vector<std::string>;

// Four folders in one temporary tree stand in for mounted drives, and the tests put questions to
// the drive functions against that table. The root is itself a drive and holds the other three, so
// a path under usb lies under two mounts at once. The table and the current drive are shared by
// the whole process, so TearDown puts the real volumes back.
class DrivesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        root = temp.path().toStdString();
        usb = MakeFolder(root + "/usb");
        usb2 = MakeFolder(root + "/usb2");
        floppy = MakeFolder(root + "/floppy");
        work = MakeFolder(root + "/home/work");
        MakeFolder(usb + "/photos/2024");
        WriteBytes(usb + "/note.txt", "x");
        // The flag says whether a drive is ready; the floppy's folder exists on disk, so its false
        // flag alone makes it unreadable. The last argument is the folder the run starts in. It
        // lies under none of the inner mounts, which makes root the first current drive.
        rt::SetVolumesForTests({{root, true}, {usb, true}, {usb2, true}, {floppy, false}}, work);
    }
    void TearDown() override { rt::UseRealVolumesForTests(); }

    QTemporaryDir temp;
    std::string root, usb, usb2, floppy, work;
};

TEST_F(DrivesTest, TheDriveOfAPathIsItsLongestMountPrefix) {
    // The drives come back in name order, not in the order of the table: floppy was given last and
    // is second here.
    EXPECT_EQ(rt::Drives(), (Strings{root, root + "/floppy", usb, usb2}));
    const struct {
        std::string path, drive;
    } cases[] = {
        {usb + "/photos/2024", usb}, {usb, usb},           {usb + "/", usb},  {usb2 + "/x", usb2},
        {root + "/usbx/y", root},    {root + "/home", root}, {usb + "/../usb2", usb2}, {"/elsewhere", ""},
    };
    // A mount matches whole path parts only: /usb is also the opening text of /usb2/x and /usbx/y,
    // yet the first belongs to usb2 and the second falls back to root. Dots are resolved before
    // matching, so usb/../usb2 is on usb2. The table has no "/" entry, so /elsewhere is on no
    // drive and gives an empty name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(rt::DriveOfPath(c.path), c.drive);
    }
}

// The answer is the last part of the path, without its folder, or an empty string. The directory
// attribute adds folders to the files that can be found and does not shut files out: note.txt is
// found with it and without it.
TEST_F(DrivesTest, DirNamesWhatIsThereOrNothing) {
    const struct {
        std::string path;
        int attributes;
        std::string name;
    } cases[] = {
        {usb + "/photos", rt::vbDirectory, "photos"},
        {usb + "/photos/", rt::vbDirectory, "photos"},
        {usb + "/photos", 0, ""},  // a folder is no file
        {usb + "/note.txt", 0, "note.txt"},
        {usb + "/note.txt", rt::vbDirectory, "note.txt"},
        {usb + "/missing", rt::vbDirectory, ""},
        {usb, rt::vbDirectory, "usb"},  // a drive's root
        {floppy, rt::vbDirectory, ""},  // not ready
        {"", rt::vbDirectory, ""},
        {"/elsewhere", rt::vbDirectory, ""},  // on no drive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.attributes));
        EXPECT_EQ(rt::rtcDir(c.path, c.attributes), c.name);
    }
}

TEST_F(DrivesTest, EachDriveKeepsItsCurrentFolder) {
    EXPECT_EQ(rt::CurrentDrive(), root);
    EXPECT_EQ(rt::rtcCurrentDir(), work);
    // A drive that has not been current yet starts at its own root, so usb answers with its mount
    // point.
    ASSERT_TRUE(rt::rtcChangeDrive(usb));
    EXPECT_EQ(rt::CurrentDrive(), usb);
    EXPECT_EQ(rt::rtcCurrentDir(), usb);
    // The closing slash is accepted, and root answers with the work folder it was left in, not
    // with its top.
    ASSERT_TRUE(rt::rtcChangeDrive(root + "/"));
    EXPECT_EQ(rt::rtcCurrentDir(), work);
    // A current folder that has gone gives the nearest folder above it.
    ASSERT_TRUE(QDir(QString::fromStdString(work)).removeRecursively());
    EXPECT_EQ(rt::rtcCurrentDir(), root + "/home");
}

TEST_F(DrivesTest, ChangingToADriveThatCannotBeReadFailsAndKeepsTheCurrentDrive) {
    ASSERT_TRUE(rt::rtcChangeDrive(usb));
    // The table still calls usb2 ready, so the failure expected below must come from looking at
    // the folder itself.
    ASSERT_TRUE(QDir(QString::fromStdString(usb2)).removeRecursively());  // its medium went away
    const struct {
        std::string drive;
        std::string reason;
    } cases[] = {
        {floppy, "ドライブ「" + floppy + "」の準備ができていません。"},
        {usb2, "ドライブ「" + usb2 + "」の準備ができていません。"},
        {root + "/nothing", "ドライブ「" + root + "/nothing」はありません。"},
        {usb + "/photos", "ドライブ「" + usb + "/photos」はありません。"},  // a folder, not a drive
        {"", "ドライブ「」はありません。"},
    };
    // Two reasons are told apart: a drive in the table that cannot be read is not ready, while a
    // path that is no mount point does not exist as a drive, even if it is a folder on one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        const rt::Result<void> changed = rt::rtcChangeDrive(c.drive);
        ASSERT_FALSE(changed) << "changed to " << c.drive;
        EXPECT_EQ(changed.Reason(), c.reason);
        // The current drive was moved to usb first, so a failure that fell back to the starting
        // drive would show here.
        EXPECT_EQ(rt::CurrentDrive(), usb);
    }
}

TEST(RealDrivesTest, TheRootIsADriveAndTheRunStartsInTheWorkingDirectory) {
    rt::UseRealVolumesForTests();
    const Strings drives = rt::Drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front(), "/");
    const std::string cwd = QDir::currentPath().toStdString();
    // The working directory may lie on a mount below "/", so the expected drive is worked out from
    // the path.
    EXPECT_EQ(rt::CurrentDrive(), rt::DriveOfPath(cwd));
    EXPECT_EQ(rt::rtcCurrentDir(), cwd);
    // The longest mount prefix of a mount point is that mount point itself, even when it lies
    // inside another drive.
    for (const std::string& d : drives) EXPECT_EQ(rt::DriveOfPath(d), d);
}

// A question that blocks, as one to a dead mount does, until the test lets it go.
std::atomic<int> gHangingAsked{0};
// Atomic because AskDrive returns while Hangs is still waiting, so the question runs on another
// thread than the test that sets this flag.
std::atomic<bool> gHangingReleased{false};
bool Hangs(const std::string&) {
    // Counted before the wait, so a question that has not been answered yet is counted too.
    ++gHangingAsked;
    while (!gHangingReleased) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}
bool IsYes(const std::string& path) { return path == "/yes"; }

// The first argument names the drive that may owe an answer; the question and the path handed to
// it follow.
TEST(AskDriveTest, ADriveAnswersOrFailsWithItsReasonAndIsNotAskedAgainWhileItOwesAnAnswer) {
    const rt::Result<bool> yes = rt::AskDrive("/live", IsYes, "/yes");
    const rt::Result<bool> no = rt::AskDrive("/live", IsYes, "/no");
    ASSERT_TRUE(yes);
    // This checks that an answer came, not what it was: "no" is a success holding false, unlike a
    // drive that stays silent.
    ASSERT_TRUE(no);
    EXPECT_TRUE(yes.Value());
    EXPECT_FALSE(no.Value());

    const std::string reason = "ドライブ「/dead」が応答しません。";
    const rt::Result<bool> first = rt::AskDrive("/dead", Hangs, "/dead");
    ASSERT_FALSE(first);
    EXPECT_EQ(first.Reason(), reason);
    // Still owing its first answer, the drive is not asked again: no answer at once.
    const rt::Result<bool> again = rt::AskDrive("/dead", Hangs, "/dead");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.Reason(), reason);
    EXPECT_EQ(gHangingAsked.load(), 1);
    // Another drive is asked meanwhile.
    EXPECT_TRUE(rt::AskDrive("/live", IsYes, "/yes").ValueOr(false));

    // Once the first question is answered, the drive is asked afresh.
    gHangingReleased = true;
    // Releasing the flag does not settle the old question at once, as its thread has to wake and
    // return first. Until then AskDrive goes on failing, so the test retries for up to 30 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    rt::Result<bool> revived = rt::AskDrive("/dead", Hangs, "/dead");
    while (!revived && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        revived = rt::AskDrive("/dead", Hangs, "/dead");
    }
    ASSERT_TRUE(revived) << revived.Reason();
    EXPECT_TRUE(revived.Value());
    // One call for the first question and one for the revived drive; the attempts refused in
    // between did not reach Hangs.
    EXPECT_EQ(gHangingAsked.load(), 2);
}

// A mount point whose name is not UTF-8 is listed readably, kept as its bytes, and can be chosen.
TEST(DriveListTest, ADriveNamedInBytesThatAreNotUtf8IsListedReadablyAndCanBeChosen) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string root = temp.path().toStdString();
    // Made with the system call: Qt would turn the bytes into replacement marks.
    const std::string odd = root + "/\xff\xfe disk";
    ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    rt::SetVolumesForTests({{root, true}, {odd, true}}, root);
    QWidget form;
    rt::DriveListBox list(rt::InWidget(&form));
    std::vector<std::string> changes;
    list.onChange = [&] { changes.push_back(list.Drive()); };
    ASSERT_EQ(rt::WidgetOf(list).count(), 2);
    EXPECT_EQ(rt::WidgetOf(list).itemText(1), QString::fromStdString(root) + "/\\xFF\\xFE disk")
        << "the bytes written out";
    rt::WidgetOf(list).setCurrentIndex(1);
    // Qt sends activated for a user's choice but not for setCurrentIndex, so the test sends it by
    // hand.
    emit rt::WidgetOf(list).activated(1);  // the user's choice
    // One choice runs the handler once, and Drive gives the raw bytes, not the escaped text on
    // show.
    EXPECT_EQ(changes, (Strings{odd}));
    EXPECT_TRUE(rt::rtcChangeDrive(list.Drive()));
    EXPECT_EQ(rt::CurrentDrive(), odd);
    EXPECT_EQ(rt::rtcCurrentDir(), odd);
    EXPECT_EQ(rt::rtcDir(odd, rt::vbDirectory), "\xff\xfe disk");
    list.SetDrive(root);
    list.SetDrive(odd + "/sub/folder");
    EXPECT_EQ(changes, (Strings{odd, root, odd}));
    // There is no fixture here to put the real volumes back.
    rt::UseRealVolumesForTests();
}

// In the dialog: chosen, it is entered and listed; not ready, its message names it readably.
TEST_F(DialogTest, ADriveNamedInBytesIsEnteredOrNamedReadablyWhenNotReady) {
    const std::string odd = root + "/\xff\xfe disk";
    const std::string gone = root + "/\xfe gone";
    ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
    // The picture is made under a plain name, then moved by the system call, which takes the
    // path's bytes as they are.
    ASSERT_EQ(::rename(WriteBitmap(root + "/q.bmp", 6, 4).c_str(), (odd + "/q.bmp").c_str()), 0);
    // This replaces the table of the fixture before the dialog opens. The folder of the last drive
    // exists, but its flag makes it not ready.
    rt::SetVolumesForTests({{A, true}, {B, false}, {C, true}, {odd, true}, {gone, false}}, work);
    // Rows are matched by their item data, which holds the drive's bytes, because the visible text
    // is escaped. No match gives -1, which the callers check before using the row.
    const auto rowOf = [](rt::DriveListBox& list, const std::string& drive) {
        for (int i = 0; i < rt::WidgetOf(list).count(); ++i)
            if (rt::WidgetOf(list).itemData(i).toByteArray().toStdString() == drive) return i;
        return -1;
    };
    InDialog(0, [&](frmSelImage& d) {
        rt::DriveListBox& list = d.Drive1();
        const int row = rowOf(list, odd);
        ASSERT_GE(row, 0);
        rt::WidgetOf(list).setCurrentIndex(row);
        emit rt::WidgetOf(list).activated(row);
        EXPECT_TRUE(messages.empty());
        // One choice in the drive list carries through to the folder list and from there to the
        // file list.
        EXPECT_EQ(d.Dir1().Path(), odd);
        EXPECT_EQ(d.File1().Path(), odd);
        ASSERT_EQ(d.File1().ListCount(), 1);
        EXPECT_EQ(d.File1().List(0), "q.bmp");

        const int goneRow = rowOf(list, gone);
        ASSERT_GE(goneRow, 0);
        rt::WidgetOf(list).setCurrentIndex(goneRow);
        emit rt::WidgetOf(list).activated(goneRow);
        EXPECT_EQ(messages, (std::vector<Message>{{"ドライブ" + root + "/\\xFE gone:の準備ができていません。", 16, "Tessaly Dudez"}}));
        // The row had already moved to the drive that is not ready; after the message the list is
        // back on the last drive that could be entered.
        EXPECT_EQ(list.Drive(), odd);
    });
}

}  // namespace
}  // namespace dialogtest
