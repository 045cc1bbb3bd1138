#include "runtime/PictureMemory.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <mutex>

#include "runtime/TestSeams.h"

namespace rt {
namespace {

int64_t& AvailableMemoryOverride() {
    static int64_t bytes = -1;
    return bytes;
}

// What a picture may take: the memory the system has available (MemAvailable),
// less a share kept for the rest of the desktop, an eighth of all memory but
// between 256 MB and 1 GB. Without /proc, no bound but the picture size cap.
int64_t MemoryForAPicture() {
    if (AvailableMemoryOverride() >= 0) return AvailableMemoryOverride();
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
    const int64_t reserve = std::clamp<int64_t>(totalKb * 1024 / 8, int64_t(256) << 20, int64_t(1) << 30);
    return availableKb * 1024 - reserve;
}

std::mutex& ReservedMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
int64_t gReserved = 0;

}  // namespace

// A running decode's buffers show in MemAvailable only as they are touched, so
// its reservation counts in full until it ends: the next check errs on the
// side of refusing.
bool MemoryReservation::Take(int64_t bytes) {
    Release();
    const int64_t system = MemoryForAPicture();
    const std::lock_guard<std::mutex> lock(ReservedMutex());
    available_ = system == INT64_MAX ? INT64_MAX : system - gReserved;
    if (bytes > available_) return false;
    held_ = bytes;
    gReserved += bytes;
    return true;
}

void MemoryReservation::Release() {
    if (held_ == 0) return;
    const std::lock_guard<std::mutex> lock(ReservedMutex());
    gReserved -= held_;
    held_ = 0;
}

int64_t MemoryReservation::Reserved() {
    const std::lock_guard<std::mutex> lock(ReservedMutex());
    return gReserved;
}

void SetAvailableMemoryForTests(int64_t bytes) { AvailableMemoryOverride() = bytes; }

}  // namespace rt
