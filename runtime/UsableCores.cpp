/*
 * Counts the cores once, on the first call, so later affinity changes go unseen.
 */
#include "runtime/UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace rt {

int UsableCores() {
    static const int cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
        // hardware_concurrency() may return 0 for unknown, which becomes 1.
        return std::max(1, int(std::thread::hardware_concurrency()));
    }();
    return cores;
}

}  // namespace rt
