#pragma once
// Child processes of the tests: started with their standard output on a pipe,
// and waited for with a bound.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

struct Child {
    pid_t pid = -1;  // -1 when it could not be started
    int out = -1;    // the read end of its standard output; the caller closes it
};

// Runs argv[0] (a path) with argv; its standard output goes to Child::out.
Child StartChild(const std::vector<std::string>& argv);

// Waits up to ms (-1: for ever) for the child to end and reaps it; its wait
// status, or -1 when it did not end in time.
int WaitForExit(pid_t pid, int ms);

}  // namespace testsupport
