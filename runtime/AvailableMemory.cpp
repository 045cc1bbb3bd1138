/*
 * Reads the kernel's memory figures and returns, in bytes, what remains after a reserve.
 */
#include "runtime/AvailableMemory.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace rt {

int64_t MemoryForAPicture() {
    int64_t availableKb = -1, totalKb = -1;
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, meminfo)) {
            long long kb = 0;
            if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) availableKb = kb;
            if (std::sscanf(line, "MemTotal: %lld kB", &kb) == 1) totalKb = kb;
        }
        std::fclose(meminfo);
    }
    if (availableKb < 0 || totalKb < 0) return INT64_MAX;
    // With 16 GB in all, an eighth is 2 GB, so the clamp keeps 1 GB; the result is negative when
    // less than that is available.
    const int64_t reserve = std::clamp<int64_t>(totalKb * 1024 / 8, int64_t(256) << 20, int64_t(1) << 30);
    return availableKb * 1024 - reserve;
}

}  // namespace rt
