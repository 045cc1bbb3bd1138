/*
 * Runs the file system daemon as a child process and ties its life to a FuseMount object. Start
 * clears any earlier mount, enters a private mount namespace, makes a temporary folder and forks
 * the daemon, which reports over a pipe once it is mounted. Stop reverses this: it ends the daemon
 * first, then detaches the mount, then removes the folder. Failures come back as text, and folder_
 * and daemon_ record how far a start got, so Stop can clean up after a partial one.
 */
#include "FuseMount.h"

#include "Child.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace testsupport {
namespace {

// The timeout message in Start spells this out as 10 s, so change both together.
constexpr int kMountWaitMs = 10000;
constexpr int kStopWaitMs = 5000;

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Once per process: mounts made after this are the process's own.
std::string MakePrivateNamespace() {
    // The outcome is kept for the whole process, failure included, so later starts get the same
    // reason without trying again.
    static std::string result = [] {
        if (unshare(CLONE_NEWNS) != 0) return Errno("unshare(CLONE_NEWNS)");
        // A new namespace can still share mount events with the one it was copied from; making
        // every mount private stops them from spreading.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Errno("making / private");
        return std::string();
    }();
    return result;
}

// Waits up to ms for the child to end; true when it was reaped.
bool WaitFor(pid_t pid, int ms) { return WaitForExit(pid, ms) != -1; }

void RunAndWait(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& s : command) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // A command that overruns is killed, and the second wait has no limit so that it is reaped.
    if (pid > 0 && !WaitFor(pid, kStopWaitMs)) {
        kill(pid, SIGKILL);
        WaitFor(pid, -1);
    }
}

std::string ReadLog(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::string s = text.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s.empty() ? std::string("no message") : s;
}

}  // namespace

std::string FuseFsProgram() {
#ifdef TESSALY_FUSEFS_PROGRAM
    return TESSALY_FUSEFS_PROGRAM;
#else
    return {};
#endif
}

std::string FuseMount::StartHang(bool rootToo) { return Start("hang", {}, rootToo, true); }

std::string FuseMount::StartPassthrough(const std::string& folder) { return Start("passthrough", folder, false, false); }

std::string FuseMount::Start(const char* mode, const std::string& source, bool rootToo, bool needPrivate) {
    Stop();
    const std::string program = FuseFsProgram();
    if (program.empty()) return "no FUSE mount: tessaly-fusefs was not built (libfuse3-dev was missing at configure time)";
    if (access("/dev/fuse", R_OK | W_OK) != 0) return "no FUSE mount: " + Errno("/dev/fuse");
    // A passthrough mount goes on without the private namespace, since only a hanging one asks for
    // it.
    if (const std::string why = MakePrivateNamespace(); !why.empty() && needPrivate)
        return "no hanging FUSE mount without a private mount namespace (it would freeze other programs): " + why;

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaly-fuse-XXXXXX";
    if (!mkdtemp(pattern.data())) return "no FUSE mount: " + Errno("mkdtemp");
    // Stored at once, so that Stop or the destructor removes the folder even if a later step
    // returns early.
    folder_ = pattern;
    const std::string mountPoint = folder_ + "/mnt";
    const std::string logPath = folder_ + "/fusefs.log";
    if (mkdir(mountPoint.c_str(), 0755) != 0) return "no FUSE mount: " + Errno("mkdir " + mountPoint);

    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return "no FUSE mount: " + Errno("pipe");
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> args = {program, mode};
    if (!source.empty()) args.push_back(source);
    args.push_back(mountPoint);
    if (rootToo) args.push_back("--root");
    args.push_back("--ready-fd");
    args.push_back(std::to_string(ready[1]));
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Set before the fork because the child picks its death signal from it, and Stop its kill
    // signal.
    hang_ = std::strcmp(mode, "hang") == 0;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec: the test process has threads.
        prctl(PR_SET_PDEATHSIG, hang_ ? SIGKILL : SIGTERM);
        // If the parent ended before prctl took effect, no death signal would come; a changed
        // parent pid reveals that.
        if (getppid() != parent) _exit(1);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        // The pipe was made close-on-exec; clearing that here lets the daemon inherit the
        // descriptor whose number it got after --ready-fd.
        fcntl(ready[1], F_SETFD, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Were this end left open, a daemon that died early would not end the pipe, and the poll below
    // would run its full time.
    close(ready[1]);
    if (log >= 0) close(log);
    if (pid < 0) {
        close(ready[0]);
        return "no FUSE mount: " + Errno("fork");
    }
    daemon_ = pid;

    pollfd p {ready[0], POLLIN, 0};
    int polled;
    while ((polled = poll(&p, 1, kMountWaitMs)) < 0 && errno == EINTR) {}
    char byte = 0;
    // poll also returns 1 when the daemon exits without reporting; read then yields 0 bytes, which
    // counts as a failure.
    const bool mounted = polled == 1 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!mounted) {
        // The log is read before Stop deletes it.
        const std::string why = polled == 0 ? std::string("it did not mount within 10 s") : ReadLog(logPath);
        Stop();
        return "the FUSE mount failed: " + why;
    }
    mountPoint_ = mountPoint;
    return {};
}

void FuseMount::Stop() {
    if (daemon_ > 0) {
        // A hung daemon cannot unmount itself; its death aborts the connection.
        kill(daemon_, hang_ ? SIGKILL : SIGTERM);
        if (!WaitFor(daemon_, kStopWaitMs)) {
            kill(daemon_, SIGKILL);
            WaitFor(daemon_, -1);
        }
        daemon_ = -1;
    }
    if (!folder_.empty()) {
        const std::string mountPoint = folder_ + "/mnt";
        // The detach does not wait for users of the mount. EPERM means this process may not
        // unmount, so the fusermount3 helper is asked instead.
        if (umount2(mountPoint.c_str(), MNT_DETACH) != 0 && errno == EPERM)
            RunAndWait({"fusermount3", "-u", "-z", mountPoint});
        // rmdir takes only an empty folder, so mirrored files are not deleted if the mount is
        // still there.
        rmdir(mountPoint.c_str());
        unlink((folder_ + "/fusefs.log").c_str());
        rmdir(folder_.c_str());
        folder_.clear();
    }
    mountPoint_.clear();
}

}  // namespace testsupport
