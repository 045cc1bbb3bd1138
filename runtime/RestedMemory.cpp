#include "runtime/RestedMemory.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace rt {
namespace {

using Clock = std::chrono::steady_clock;

// Well before the free memory is handed on: after a photo looked at for 1-2 s
// the next takes small pages, which cost its decoder almost nothing (it maps
// 512 KB itself, the helper the rest), rather than risk huge ones that the host
// supplies slowly (5 ms or more per 2 MB).
constexpr auto kRest = std::chrono::seconds(1);

constexpr int64_t kNever = INT64_MIN;
std::atomic<int64_t> lastGivenBack{kNever};  // steady clock ticks

}  // namespace

void NoteBufferGivenBack() { lastGivenBack = Clock::now().time_since_epoch().count(); }

bool RestedSinceBufferGivenBack() {
    const int64_t last = lastGivenBack;
    if (last == kNever) return true;
    return Clock::now() - Clock::time_point(Clock::duration(last)) >= kRest;
}

}  // namespace rt
