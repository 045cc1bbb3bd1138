/*
 * Reads the POSIX CPU-time clocks of the process and the calling thread, with nanoseconds folded
 * into fractional seconds.
 */
#include "CpuTime.h"

#include <time.h>

namespace cputime {
namespace {

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

double ProcessSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
double ThreadSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

}  // namespace cputime
