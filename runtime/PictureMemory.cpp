#include "runtime/PictureMemory.h"

#include <climits>
#include <mutex>

#include "runtime/AvailableMemory.h"

namespace rt {
namespace {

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

}  // namespace rt
