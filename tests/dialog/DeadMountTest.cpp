// A mount that never answers (a dead sshfs or hard NFS mount) never freezes the
// program: the drive list comes from the mount table alone, and a drive is asked
// only when the user chooses it, for about two seconds.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "DialogFixture.h"
#include "runtime/App.h"
#include "runtime/Drives.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"
#include "support/Child.h"
#include "support/FuseMount.h"
#include "support/Watchdog.h"

namespace dialogtest {
namespace {

// Turns a freeze into a failure. A thread waiting on a FUSE request that the
// daemon has taken cannot be killed, so a frozen test cannot even end: after
// the bound the watchdog stops the dead mount (which wakes the thread) and ends
// the process, failed.
struct Watchdog : testsupport::Watchdog {
    Watchdog(int seconds, std::string what, testsupport::FuseMount& mount)
        : testsupport::Watchdog(seconds, std::move(what), 1, [&mount] { mount.Stop(); }) {}
};

std::string NotReady(const std::string& drive) { return "ドライブ" + drive + ":の準備ができていません。"; }

int RowOf(const rt::DriveListBox& list, const std::string& drive) {
    for (int i = 0; i < rt::WidgetOf(list).count(); ++i)
        if (rt::WidgetOf(list).itemText(i).toStdString() == drive) return i;
    return -1;
}

// The user picks the entry from the drop-down list.
void ChooseDrive(rt::DriveListBox& list, int row) {
    rt::WidgetOf(list).setCurrentIndex(row);
    emit rt::WidgetOf(list).activated(row);
}

// The machine's real mount table, with one of our mounts in it that never answers.
class DeadMountTest : public DialogTest {
protected:
    void Mount(bool rootToo) {
        if (const std::string why = dead.StartHang(rootToo); !why.empty()) GTEST_SKIP() << why;
        rt::UseRealVolumesForTests();
    }
    // Opens the dialog on slot 1 and acts in it; the ms from the call until it was open, -1 if never.
    qint64 MsUntilOpen(const std::function<void(frmSelImage&)>& act) {
        QElapsedTimer clock;
        clock.start();
        qint64 opened = -1;
        InDialog(0, [&](frmSelImage& d) {
            opened = clock.elapsed();
            act(d);
        });
        return opened;
    }
    testsupport::FuseMount dead;
};

TEST_F(DeadMountTest, TheDialogOpensAtOnceAndListsTheDeadDrive) {
    Mount(true);  // even stat of its mount point hangs, as on a dead NFS server
    if (IsSkipped()) return;
    const Watchdog watchdog(15, "opening the dialog with a dead mount in the table", dead);
    const qint64 opened = MsUntilOpen([&](frmSelImage& d) {
        EXPECT_GE(RowOf(d.Drive1(), dead.Path()), 0) << "the dead mount is a drive like any other";
        EXPECT_EQ(d.Drive1().Drive(), rt::DriveOfPath(app));
        EXPECT_EQ(d.Dir1().Path(), app);
    });
    EXPECT_GE(opened, 0);
    // Loose for loaded machines, yet short of the two seconds one drive is given.
    EXPECT_LT(opened, 1500) << "ms until the dialog was open";
    EXPECT_TRUE(messages.empty());
}

TEST_F(DeadMountTest, ChoosingTheDeadDriveSaysNotReadyAndTheListsGoBack) {
    Mount(false);  // its root answers stat, but nothing on it answers
    if (IsSkipped()) return;
    const Watchdog watchdog(20, "choosing a dead drive", dead);
    const std::string started = QDir::currentPath().toStdString();
    InDialog(0, [&](frmSelImage& d) {
        const std::string before = d.Drive1().Drive();
        const int row = RowOf(d.Drive1(), dead.Path());
        ASSERT_GE(row, 0);
        QElapsedTimer clock;
        clock.start();
        ChooseDrive(d.Drive1(), row);
        const qint64 answered = clock.elapsed();
        EXPECT_GE(answered, 1000) << "ms: a drive is given about two seconds";
        EXPECT_LT(answered, 4000) << "ms until the message";
        EXPECT_EQ(messages, (std::vector<Message>{{NotReady(dead.Path()), 16, "Tessaly Dudez"}}));
        EXPECT_EQ(d.Drive1().Drive(), before);
        EXPECT_EQ(rt::WidgetOf(d.Drive1()).currentText().toStdString(), before);
        // Back on the drive shown before, at its current folder: where the run started.
        EXPECT_EQ(d.Dir1().Path(), started);
        EXPECT_EQ(d.File1().Path(), started);
        EXPECT_EQ(rt::CurrentDrive(), before);
        EXPECT_TRUE(Open(d));

        // Asked again, the drive that still has not answered is not ready at once.
        messages.clear();
        clock.restart();
        ChooseDrive(d.Drive1(), row);
        EXPECT_LT(clock.elapsed(), 1000) << "ms: not asked again while its question is unanswered";
        EXPECT_EQ(messages, (std::vector<Message>{{NotReady(dead.Path()), 16, "Tessaly Dudez"}}));
        EXPECT_EQ(d.Drive1().Drive(), before);
    });
    EXPECT_EQ(window->DefDir, started);
}

TEST_F(DeadMountTest, ARememberedFolderOnADriveThatDiedOpensOnTheProgramsFolder) {
    Mount(false);
    if (IsSkipped()) return;
    const Watchdog watchdog(15, "opening on a folder of a dead drive", dead);
    window->DefDir = dead.Path() + "/photos";
    const qint64 opened = MsUntilOpen([&](frmSelImage& d) {
        EXPECT_EQ(d.Dir1().Path(), app);
        EXPECT_EQ(d.Drive1().Drive(), rt::DriveOfPath(app));
    });
    EXPECT_LT(opened, 4000) << "ms: the dead drive is given about two seconds, once";
    EXPECT_EQ(window->DefDir, app);
}

TEST_F(DeadMountTest, TheFolderHoldingADeadMountIsListedWithoutTouchingIt) {
    Mount(true);
    if (IsSkipped()) return;
    const Watchdog watchdog(15, "listing the folder that holds a dead mount", dead);
    const std::string holder = dead.Path().substr(0, dead.Path().rfind('/'));
    InDialog(0, [&](frmSelImage& d) {
        ASSERT_TRUE(d.Dir1().SetPath(holder));
        EXPECT_EQ(d.Dir1().Path(), holder);
        bool listed = false;
        for (int i = 0; i < d.Dir1().ListCount(); ++i) listed = listed || d.Dir1().List(i) == dead.Path();
        EXPECT_TRUE(listed) << "the mount point is a subfolder like any other";
        EXPECT_EQ(d.File1().Path(), holder);
        EXPECT_TRUE(messages.empty());
    });
}

// The run started inside a mount that has died since: its drive is current.
TEST_F(DeadMountTest, ACurrentDriveThatDiedGivesWayToTheRoot) {
    Mount(false);
    if (IsSkipped()) return;
    const std::string started = QDir::currentPath().toStdString();
    ASSERT_EQ(chdir(dead.Path().c_str()), 0);  // its root still answers stat
    rt::UseRealVolumesForTests();
    EXPECT_EQ(rt::CurrentDrive(), dead.Path());
    {
        const Watchdog watchdog(15, "opening with a dead current drive", dead);
        const qint64 opened = MsUntilOpen([&](frmSelImage& d) {
            EXPECT_EQ(d.Dir1().Path(), app);
            EXPECT_EQ(d.Drive1().Drive(), "/");
        });
        EXPECT_LT(opened, 4000) << "ms";
        EXPECT_EQ(rt::CurrentDrive(), "/");
    }
    ASSERT_EQ(chdir(started.c_str()), 0);
}

// What the child has written by the time it closes its output or the time is up.
std::string ReadFor(int fd, int ms) {
    std::string text;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = ms - clock.elapsed();
        pollfd p {fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) != 1) return text;
        char chunk[256];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return text;
        text.append(chunk, size_t(n));
        if (text.find("exited\n") != std::string::npos) return text;
    }
}

TEST_F(DeadMountTest, AProbeLeftHangingDoesNotHoldUpTheProgramsExit) {
    Mount(true);
    if (IsSkipped()) return;
    const testsupport::Child child = testsupport::StartChild({TESSALY_DEAD_DRIVE_CHILD, dead.Path()});
    const pid_t pid = child.pid;
    ASSERT_GT(pid, 0);
    // The child's last words come from the end of its exit path; its thread
    // stuck in the dead mount keeps the process itself until the mount goes.
    const std::string said = ReadFor(child.out, 8000);
    close(child.out);
    dead.Stop();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(said, "not ready\nexited\n") << "the program did not get through its exit within 8 s of asking a dead drive";
    EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
}  // namespace dialogtest
