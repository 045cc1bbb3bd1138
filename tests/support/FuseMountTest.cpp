// The tests' FUSE file system does what the tests built on it rely on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "FuseMount.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FuseMount;

// stat(path) on a thread of its own, so a hung call leaves the test free.
std::future<int> StatAsync(const std::string& path) {
    // The path is captured by value because the thread can outlive the caller. errno belongs to
    // each thread, so it is read here and handed over as the result, with 0 for success.
    std::packaged_task<int()> task([path] {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? 0 : errno;
    });
    std::future<int> result = task.get_future();
    // The future of a packaged_task does not wait in its destructor, so a test that fails early is
    // not held up by a stuck thread.
    std::thread(std::move(task)).detach();
    return result;
}

// Whether a hung call is still hung: a generous wait for a call that would
// answer in microseconds.
constexpr auto kHung = 500ms;

// Checks both halves of the contract: calls below the root stay stuck while the daemon lives, and
// Stop releases them.
TEST(FuseMount, HangBlocksBelowTheRootUntilStopped) {
    FuseMount mount;
    if (const std::string why = mount.StartHang(); !why.empty()) GTEST_SKIP() << why;
    struct stat st {};
    // Called directly on the test's thread, as without rootToo the root must answer.
    ASSERT_EQ(stat(mount.Path().c_str(), &st), 0) << "the root answers";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    std::future<int> below = StatAsync(mount.Path() + "/photo.jpg");
    EXPECT_EQ(below.wait_for(kHung), std::future_status::timeout) << "a lookup below the root hangs";
    std::future<int> statfsAlike = StatAsync(mount.Path() + "/sub/deeper");
    EXPECT_EQ(statfsAlike.wait_for(0ms), std::future_status::timeout);
    mount.Stop();
    // The daemon's end aborts the connection: the stuck callers get an error.
    ASSERT_EQ(below.wait_for(10s), std::future_status::ready);
    // Any errno will do; 0 would mean that the lookup had succeeded.
    EXPECT_NE(below.get(), 0);
    ASSERT_EQ(statfsAlike.wait_for(10s), std::future_status::ready);
    EXPECT_NE(statfsAlike.get(), 0);
}

TEST(FuseMount, HangRootBlocksTheRootToo) {
    FuseMount mount;
    if (const std::string why = mount.StartHang(true); !why.empty()) GTEST_SKIP() << why;
    // Even the root needs StatAsync here, since a direct stat would block the test itself.
    std::future<int> root = StatAsync(mount.Path());
    EXPECT_EQ(root.wait_for(kHung), std::future_status::timeout);
    mount.Stop();
    // Only the return of the call is checked, not its result.
    ASSERT_EQ(root.wait_for(10s), std::future_status::ready);
}

TEST(FuseMount, HangIsSeenOnlyByThisProcess) {
    FuseMount mount;
    if (const std::string why = mount.StartHang(); !why.empty()) GTEST_SKIP() << why;
    std::ifstream own("/proc/self/mounts");
    const std::string ownTable((std::istreambuf_iterator<char>(own)), {});
    // The spaces match the whole mount point field, not a longer path that begins the same.
    // Finding it here first gives meaning to its absence from the table of process 1.
    EXPECT_NE(ownTable.find(" " + mount.Path() + " "), std::string::npos);
    std::ifstream init("/proc/1/mounts");
    const std::string initTable((std::istreambuf_iterator<char>(init)), {});
    EXPECT_EQ(initTable.find(" " + mount.Path() + " "), std::string::npos);
}

TEST(FuseMount, PassthroughMirrorsWithoutTmpfile) {
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    const std::string dir = source.path().toStdString();
    { std::ofstream(dir + "/old.txt") << "old"; }
    FuseMount mount;
    if (const std::string why = mount.StartPassthrough(dir); !why.empty()) GTEST_SKIP() << why;
    const std::string m = mount.Path();

    std::ifstream old(m + "/old.txt");
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
    { std::ofstream(m + "/new.txt") << "written through the mount"; }
    // The writing stream was closed at the end of its block, so the text has left its buffer by
    // now.
    std::ifstream written(dir + "/new.txt");
    // getline takes the whole line, where >> would stop at the first space.
    std::getline(written, text);
    EXPECT_EQ(text, "written through the mount");
    // The target exists already, so this also covers replacing a file through the mount; the old
    // name must then be gone from the source folder.
    ASSERT_EQ(rename((m + "/new.txt").c_str(), (m + "/old.txt").c_str()), 0);
    EXPECT_NE(access((dir + "/new.txt").c_str(), F_OK), 0);

    // Cleared so that the value checked below can only come from this open.
    errno = 0;
    const int fd = open(m.c_str(), O_TMPFILE | O_WRONLY, 0600);
    EXPECT_EQ(fd, -1) << "O_TMPFILE must not work, as on network shares";
    EXPECT_EQ(errno, EOPNOTSUPP);
    if (fd >= 0) close(fd);
    // The same open on the source folder is the control: it must work there, so that the refusal
    // above is the mount's doing.
    const int local = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (local >= 0) close(local);
    EXPECT_GE(local, 0) << "the mirrored folder itself has O_TMPFILE";
}

}  // namespace
