/*
 * Gives the core count set for tests while that is above zero, otherwise the size of the process's
 * CPU affinity set, counted once and kept.
 */
#include "runtime/UsableCores.h"
#include "runtime/TestSeams.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace rt {
namespace {

std::atomic<int> coresForTests{0};

}  // namespace

void SetUsableCoresForTests(int cores) { coresForTests = cores; }

int UsableCores() {
    if (const int cores = coresForTests.load(); cores > 0) return cores;
    static const int cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
        // hardware_concurrency may return 0 when it cannot tell, so at least one core is reported.
        return std::max(1, int(std::thread::hardware_concurrency()));
    }();
    return cores;
}

}  // namespace rt
