// Drives on Linux: the mount table, the drive of a path, the current drive and folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/stat.h>

#include "DialogFixture.h"
#include "runtime/DriveListBox.h"
#include "runtime/Drives.h"
#include "runtime/RuntimeError.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"

namespace dialogtest {
namespace {

using Strings = std::vector<std::string>;

TEST(MountTableTest, KeepsRealFileSystemsOnceEachByDecodedMountPath) {
    const std::string table =
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "devtmpfs /dev devtmpfs rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "overlay / overlay rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "/dev/sdb1 /media/alice/My\\040USB vfat rw 0 0\n"
        "/dev/sdb1 /media/alice/My\\040USB vfat rw 0 0\n"
        "/dev/sr0 /media/alice/CD\\134ROM iso9660 ro 0 0\n"
        "/dev/loop3 /snap/core/123 squashfs ro 0 0\n"
        "server:/export /mnt/share nfs4 rw 0 0\n"
        "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
        "binfmt_misc /proc/sys/fs/binfmt_misc binfmt_misc rw 0 0\n"
        "broken line\n"
        "\n";
    EXPECT_EQ(rt::MountPathsFromTable(table),
              (Strings{"/", "/home", "/media/alice/CD\\ROM", "/media/alice/My USB", "/mnt/share"}));
}

TEST(MountTableTest, MountInfoLeavesOutContainerFilesAndOverlaysAndKeepsNamesAsBytes) {
    const std::string table =
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "23 22 0:5 / /proc rw - proc proc rw\n"
        "30 22 8:2 / /home rw,relatime shared:1 master:2 - ext4 /dev/sda2 rw\n"
        // Files a container is given, bound from the machine's disk.
        "31 22 8:1 /var/lib/docker/containers/abc/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n"
        "32 22 8:1 /var/lib/docker/containers/abc/resolv.conf /etc/resolv.conf rw - ext4 /dev/sda1 rw\n"
        "33 22 8:1 /home/x/token /run/secrets/token ro - ext4 /dev/sda1 rw\n"
        "34 22 8:1 /dev/pts/0 /dev/console rw - devpts devpts rw\n"
        // The containers' own root file systems, seen from the machine.
        "35 22 0:40 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw,lowerdir=/a:/b\n"
        "36 22 0:41 / /home/x/.local/share/containers/storage/overlay/d/merged rw - fuse.fuse-overlayfs fuse-overlayfs rw\n"
        // A folder bound elsewhere is a folder to browse.
        "37 22 8:2 /alice/projects /mnt/projects rw - ext4 /dev/sda2 rw\n"
        "38 22 8:17 / /media/alice/\\377\\376 rw - vfat /dev/sdb1 rw\n"
        "39 22 8:18 / /media/alice/My\\040Disk rw - ext4 /dev/sdc1 rw\n"
        "40 22 0:50 / /run/user/1000/doc rw - fuse.portal portal rw\n"
        "41 22 8:19 / /run/media/bob/USB rw - vfat /dev/sdd1 rw\n"
        "42 22 0:51 / /mnt/nfs rw - nfs4 server:/export rw\n"
        "43 22 8:3 / /var rw - xfs /dev/sda3 rw\n"
        "44 22 0:52 / /srv/dead rw - fuse.sshfs host: rw\n"
        // A container's view: its root is an overlay, and stays the first drive.
        "45 1 0:60 / / rw - overlay overlay rw\n"
        "garbage\n"
        "1 2 3 4 5 6 no separator\n";
    EXPECT_EQ(rt::MountPathsFromMountInfo(table),
              (Strings{"/", "/home", "/media/alice/My Disk", "/media/alice/\xff\xfe", "/mnt/nfs", "/mnt/projects",
                       "/run/media/bob/USB", "/srv/dead", "/var"}));
}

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
        rt::SetVolumesForTests({{root, true}, {usb, true}, {usb2, true}, {floppy, false}}, work);
    }
    void TearDown() override { rt::UseRealVolumesForTests(); }

    QTemporaryDir temp;
    std::string root, usb, usb2, floppy, work;
};

TEST_F(DrivesTest, TheDriveOfAPathIsItsLongestMountPrefix) {
    EXPECT_EQ(rt::Drives(), (Strings{root, root + "/floppy", usb, usb2}));
    const struct {
        std::string path, drive;
    } cases[] = {
        {usb + "/photos/2024", usb}, {usb, usb},           {usb + "/", usb},  {usb2 + "/x", usb2},
        {root + "/usbx/y", root},    {root + "/home", root}, {usb + "/../usb2", usb2}, {"/elsewhere", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(rt::DriveOfPath(c.path), c.drive);
    }
}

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
    rt::rtcChangeDrive(usb);
    EXPECT_EQ(rt::CurrentDrive(), usb);
    EXPECT_EQ(rt::rtcCurrentDir(), usb);
    rt::rtcChangeDrive(root + "/");
    EXPECT_EQ(rt::rtcCurrentDir(), work);
    // A current folder that has gone gives the nearest folder above it.
    ASSERT_TRUE(QDir(QString::fromStdString(work)).removeRecursively());
    EXPECT_EQ(rt::rtcCurrentDir(), root + "/home");
}

TEST_F(DrivesTest, ChangingToADriveThatCannotBeReadFailsAndKeepsTheCurrentDrive) {
    rt::rtcChangeDrive(usb);
    ASSERT_TRUE(QDir(QString::fromStdString(usb2)).removeRecursively());  // its medium went away
    const std::string cases[] = {floppy, usb2, root + "/nothing", usb + "/photos", ""};
    for (const std::string& drive : cases) {
        SCOPED_TRACE(drive);
        try {
            rt::rtcChangeDrive(drive);
            ADD_FAILURE() << "changed to " << drive;
        } catch (const rt::RuntimeError& error) {
            EXPECT_NE(std::string(error.what()), "");
        }
        EXPECT_EQ(rt::CurrentDrive(), usb);
    }
}

TEST(RealDrivesTest, TheRootIsADriveAndTheRunStartsInTheWorkingDirectory) {
    rt::UseRealVolumesForTests();
    const Strings drives = rt::Drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front(), "/");
    const std::string cwd = QDir::currentPath().toStdString();
    EXPECT_EQ(rt::CurrentDrive(), rt::DriveOfPath(cwd));
    EXPECT_EQ(rt::rtcCurrentDir(), cwd);
    for (const std::string& d : drives) EXPECT_EQ(rt::DriveOfPath(d), d);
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
    rt::DriveListBox list(&form);
    std::vector<std::string> changes;
    list.onChange = [&] { changes.push_back(list.Drive()); };
    ASSERT_EQ(rt::WidgetOf(list).count(), 2);
    EXPECT_EQ(rt::WidgetOf(list).itemText(1), QString::fromStdString(root) + "/\\xFF\\xFE disk")
        << "the bytes written out";
    rt::WidgetOf(list).setCurrentIndex(1);
    emit rt::WidgetOf(list).activated(1);  // the user's choice
    EXPECT_EQ(changes, (Strings{odd}));
    EXPECT_NO_THROW(rt::rtcChangeDrive(list.Drive()));
    EXPECT_EQ(rt::CurrentDrive(), odd);
    EXPECT_EQ(rt::rtcCurrentDir(), odd);
    EXPECT_EQ(rt::rtcDir(odd, rt::vbDirectory), "\xff\xfe disk");
    list.SetDrive(root);
    list.SetDrive(odd + "/sub/folder");
    EXPECT_EQ(changes, (Strings{odd, root, odd}));
    rt::UseRealVolumesForTests();
}

// In the dialog: chosen, it is entered and listed; not ready, its message names it readably.
TEST_F(DialogTest, ADriveNamedInBytesIsEnteredOrNamedReadablyWhenNotReady) {
    const std::string odd = root + "/\xff\xfe disk";
    const std::string gone = root + "/\xfe gone";
    ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
    ASSERT_EQ(::rename(WriteBitmap(root + "/q.bmp", 6, 4).c_str(), (odd + "/q.bmp").c_str()), 0);
    rt::SetVolumesForTests({{A, true}, {B, false}, {C, true}, {odd, true}, {gone, false}}, work);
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
        EXPECT_EQ(d.Dir1().Path(), odd);
        EXPECT_EQ(d.File1().Path(), odd);
        ASSERT_EQ(d.File1().ListCount(), 1);
        EXPECT_EQ(d.File1().List(0), "q.bmp");

        const int goneRow = rowOf(list, gone);
        ASSERT_GE(goneRow, 0);
        rt::WidgetOf(list).setCurrentIndex(goneRow);
        emit rt::WidgetOf(list).activated(goneRow);
        EXPECT_EQ(messages, (std::vector<Message>{{"ドライブ" + root + "/\\xFE gone:の準備ができていません。", 16, "Tessaly Dudez"}}));
        EXPECT_EQ(list.Drive(), odd);
    });
}

}  // namespace
}  // namespace dialogtest
