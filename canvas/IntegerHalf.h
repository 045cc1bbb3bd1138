#pragma once
#include <cstdint>

#include "runtime/Numbers.h"

// A value rounded to the nearest whole number (ties to even), then halved with
// the remainder dropped toward zero: 3601 -> 1800, 2.5 -> 1, 3.5 -> 2, -5 -> -2.
inline int32_t IntegerHalf(double value) { return rt::CLng(value) / 2; }
