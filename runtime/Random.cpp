#include "runtime/Random.h"

#include <random>

#include "runtime/ClockSeed.h"

namespace rt {
namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(12345u);
    return generator;
}
}  // namespace

void rtcRandomize() { Generator().seed(ClockSeed()); }

float rtcRandomNext() {
    // 24 random bits make every value exactly representable and below 1.
    return static_cast<float>(Generator()() >> 8) * (1.0f / 16777216.0f);
}

}  // namespace rt
