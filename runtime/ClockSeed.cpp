/*
 * Folds the clock's tick count into 32 bits by XOR before the cast drops the upper half.
 */
#include "runtime/ClockSeed.h"

#include <chrono>

namespace rt {

uint32_t ClockSeed() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return static_cast<uint32_t>(now ^ (now >> 32));
}

}  // namespace rt
