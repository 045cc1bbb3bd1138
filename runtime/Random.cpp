#include "runtime/Random.h"
#include "runtime/TestSeams.h"

#include <chrono>
#include <random>

namespace rt {
namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(12345u);
    return generator;
}
std::optional<uint32_t>& FixedSeed() {
    static std::optional<uint32_t> seed;
    return seed;
}
}  // namespace

void SetRandomSeedForTests(std::optional<uint32_t> seed) { FixedSeed() = seed; }

void rtcRandomize() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    Generator().seed(FixedSeed() ? *FixedSeed() : static_cast<uint32_t>(now ^ (now >> 32)));
}

float rtcRandomNext() {
    // 24 random bits make every value exactly representable and below 1.
    return static_cast<float>(Generator()() >> 8) * (1.0f / 16777216.0f);
}

}  // namespace rt
