/*
 * Reads the calling thread's own CPU clock and joins seconds and nanoseconds into one count.
 */
#include "runtime/ThreadCpuTime.h"

#include <time.h>

namespace rt {

int64_t ThreadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace rt
