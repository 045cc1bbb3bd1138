// Reading the mount table: which mounts are drives, named by their decoded mount paths.
#include "runtime/MountTable.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// Feeds literal mount tables to rt::MountPathsFromTable and rt::MountPathsFromMountInfo and
// compares the whole returned list, so a missing, extra or misplaced path fails. The first
// function takes /proc/self/mounts lines, the second mountinfo lines, which also tell the folder a
// mount shows. Expected lists stand in byte order, not table order. rt::IsUnderMount is checked
// apart from these, as a plain question about two paths. The tests work on text alone, so the
// machine's own mounts do not matter, and they share no state.
TEST(MountTableTest, KeepsRealFileSystemsOnceEachByDecodedMountPath) {
    // C++ halves the backslashes, so the parser sees \040, octal for 32, a space, and \134, octal
    // for 92, a backslash. The USB line stands twice on purpose and must come out once.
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
    // The root is kept although its type is overlay, and the server's share although its device is
    // no path. The loop device under /snap is dropped although squashfs is a real disk format.
    EXPECT_EQ(rt::MountPathsFromTable(table),
              (Strings{"/", "/home", "/media/alice/CD\\ROM", "/media/alice/My USB", "/mnt/share"}));
}

TEST(MountTableTest, MountInfoLeavesOutContainerFilesAndOverlaysAndKeepsNamesAsBytes) {
    // The fourth field is the folder inside the file system, the fifth the mount path. Optional
    // fields such as "shared:1 master:2" vary in number, so the type is found after the lone "-".
    // The last line has fields enough but no such mark and must be skipped.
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
    // "/" is mounted twice, as ext4 and later as overlay, and is listed once. The bind on
    // /mnt/projects stays while the one on /etc/hosts goes, so the place of a bind decides. The
    // bytes \xff\xfe are no valid UTF-8 and must pass through unchanged; they sort after "My Disk"
    // because bytes compare as unsigned.
    EXPECT_EQ(rt::MountPathsFromMountInfo(table),
              (Strings{"/", "/home", "/media/alice/My Disk", "/media/alice/\xff\xfe", "/mnt/nfs", "/mnt/projects",
                       "/run/media/bob/USB", "/srv/dead", "/var"}));
}

struct TableCase {
    const char* name;
    std::string table;  // /proc/self/mounts lines
    Strings drives;
};

// One rule per row, each where a slip would show.
const TableCase kTableCases[] = {
    {"a later pseudo mount hides the disk below it", "/dev/sda2 /data ext4 rw 0 0\ntmpfs /data tmpfs rw 0 0\n", {}},
    {"a later disk over a pseudo mount is a drive", "tmpfs /data tmpfs rw 0 0\n/dev/sda2 /data ext4 rw 0 0\n",
     {"/data"}},
    {"the root is a drive even as scratch memory", "tmpfs / tmpfs rw 0 0\n", {"/"}},
    {"a short escape stays as written", "/dev/sdb1 /media/a\\04 vfat rw 0 0\n", {"/media/a\\04"}},
    {"a non-octal escape stays as written", "/dev/sdb1 /media/a\\089 vfat rw 0 0\n", {"/media/a\\089"}},
    {"tab and newline escapes become bytes", "/dev/sdb1 /media/a\\011b\\012c vfat rw 0 0\n", {"/media/a\tb\nc"}},
    {"trailing separators and dots are cleaned", "/dev/sdb1 /mnt/x/ ext4 rw 0 0\n/dev/sdc1 /mnt/./y/../z ext4 rw 0 0\n",
     {"/mnt/x", "/mnt/z"}},
    {"a relative mount path is no drive", "none relative ext4 rw 0 0\n", {}},
    {"squashfs outside /snap is a drive", "/dev/loop0 /mnt/image squashfs ro 0 0\n", {"/mnt/image"}},
    {"/snapshots is not /snap", "/dev/loop0 /snapshots squashfs ro 0 0\n", {"/snapshots"}},
    {"a line of two fields is skipped", "/dev/sda1 /home\n", {}},
    {"no table, no drives", "", {}},
};

TEST(MountTableTest, EachRuleOfTheTable) {
    for (const TableCase& c : kTableCases) {
        SCOPED_TRACE(c.name);
        // The first two rows hold the same two mounts of /data in opposite order: the later line
        // decides. In "a\04 " a space comes where the third octal digit should be, and in "\089"
        // the 8 is not octal, so both keep their backslash.
        EXPECT_EQ(rt::MountPathsFromTable(c.table), c.drives);
    }
}

TEST(MountTableTest, MountInfoKeepsFoldersBoundUnderRunMediaAndLeavesOutOtherSystemBinds) {
    // Each row after the first shows a folder other than "/", which makes it a bind.
    const std::string table =
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "50 22 8:17 /photos /run/media/alice/Photos rw - vfat /dev/sdb1 rw\n"
        "51 22 8:1 /srv/data /run/data rw - ext4 /dev/sda1 rw\n"
        "52 22 8:1 /srv/cache /var/cache rw - ext4 /dev/sda1 rw\n"
        "53 22 8:1 /srv/lib /library rw - ext4 /dev/sda1 rw\n"
        // A bind whose root is written with an escape is still a bind.
        "54 22 8:1 /a\\040b /etc/x rw - ext4 /dev/sda1 rw\n";
    // /run/media stays although /run/data goes. /library stays too: beginning with the letters of
    // a system folder such as /lib does not put it inside one.
    EXPECT_EQ(rt::MountPathsFromMountInfo(table), (Strings{"/", "/library", "/run/media/alice/Photos"}));
}

struct UnderCase {
    const char* path;
    const char* mount;
    bool under;
};

// "/media/usb2" begins with "/media/usb", but the next character is "2" and not a separator, so a
// bare prefix test would be wrong. "/" already ends in its separator and needs its own handling.
// Empty and relative paths lie under no mount, not even the root.
TEST(MountTableTest, APathIsUnderAMountOnlyAtASeparator) {
    const UnderCase cases[] = {
        {"/media/usb", "/media/usb", true},   {"/media/usb/a", "/media/usb", true},
        {"/media/usb2", "/media/usb", false}, {"/media", "/media/usb", false},
        {"/anything", "/", true},             {"/", "/", true},
        {"", "/", false},                     {"relative", "/", false},
    };
    for (const UnderCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " on " + c.mount);
        EXPECT_EQ(rt::IsUnderMount(c.path, c.mount), c.under);
    }
}

}  // namespace
