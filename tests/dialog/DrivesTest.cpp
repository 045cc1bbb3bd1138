// Drives on Linux: the mount table, the drive of a path, the current drive and folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "DialogFixture.h"
#include "runtime/Drives.h"
#include "runtime/RuntimeError.h"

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

}  // namespace
}  // namespace dialogtest
