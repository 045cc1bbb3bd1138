#pragma once
// Turning floats into integers the way the program does everywhere.
#include <cmath>
#include <cstdint>

namespace rt {

// Nearest 32-bit integer, a tie going to the even one (1147.5 -> 1148, 1192.5 -> 1192).
inline int32_t CLng(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

}  // namespace rt
