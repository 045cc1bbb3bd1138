#pragma once
// A mount of the tests' own FUSE file system (tests/support/fusefs) in a fresh
// temporary folder, unmounted and removed when the object goes, whatever the
// test did. The mount is made in a mount namespace private to the test process
// (when the process may make one), so a hung mount is seen by nothing else on
// the machine and vanishes with the process even if it is killed.
//
//   FuseMount mount;
//   if (const std::string why = mount.StartHang(); !why.empty()) GTEST_SKIP() << why;
//   ... mount.Path() ...
//
// Start from the test's main thread: the namespace is that thread's, and the
// daemon is told to end when the thread that started it ends.
#include <string>
#include <sys/types.h>

namespace testsupport {

class FuseMount {
public:
    FuseMount() = default;
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;
    ~FuseMount() { Stop(); }

    // A mount whose every operation below the root blocks forever (with
    // rootToo, stat of the root as well). Needs a private namespace: a hung
    // mount seen by the whole machine would freeze other programs. Returns
    // empty when mounted, else why the mount could not be made (a skip reason).
    std::string StartHang(bool rootToo = false);

    // A read/write mirror of folder, without O_TMPFILE. Empty when mounted,
    // else the reason.
    std::string StartPassthrough(const std::string& folder);

    // The mount point (empty before a start succeeded).
    const std::string& Path() const { return mountPoint_; }

    // Ends the daemon (callers stuck in the mount wake with an error), unmounts
    // and removes the temporary folder. Safe to call twice.
    void Stop();

private:
    std::string Start(const char* mode, const std::string& source, bool rootToo, bool needPrivate);

    std::string folder_;      // temporary folder holding the mount point and the daemon's log
    std::string mountPoint_;
    pid_t daemon_ = -1;
    bool hang_ = false;
};

// Where tessaly-fusefs is, or empty when the build has none (no libfuse3).
std::string FuseFsProgram();

}  // namespace testsupport
