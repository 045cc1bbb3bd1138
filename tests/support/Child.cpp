/*
 * Starts a child with its output on a pipe and later reaps it by pid. A caller reads from
 * Child::out, closes it, and passes Child::pid to WaitForExit.
 */
#include "Child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

Child StartChild(const std::vector<std::string>& argv) {
    Child child;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return child;
    std::vector<char*> args;
    for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    child.pid = fork();
    if (child.pid == 0) {
        // The copy on descriptor 1 does not inherit close-on-exec, so it survives execv.
        dup2(out[1], 1);
        execv(args[0], args.data());
        _exit(127);
    }
    // With the parent's write end gone, a reader sees end of file once the child's copies close.
    close(out[1]);
    if (child.pid < 0) {
        close(out[0]);
        return child;
    }
    child.out = out[0];
    return child;
}

int WaitForExit(pid_t pid, int ms) {
    // A pidfd becomes readable when the process ends, which gives the wait a time limit that
    // waitpid lacks.
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p {pidfd, POLLIN, 0};
        int ready;
        while ((ready = poll(&p, 1, ms)) < 0 && errno == EINTR) {}
        close(pidfd);
        if (ready != 1) return -1;
    }
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    return r == pid ? status : -1;
}

}  // namespace testsupport
