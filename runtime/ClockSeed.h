#pragma once
// A seed that differs from run to run.
#include <cstdint>

namespace rt {

// The clock's low and high bits folded together.
uint32_t ClockSeed();

}  // namespace rt
