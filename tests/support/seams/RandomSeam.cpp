// A fixed seed instead of the clock's.
#include "support/TestSeams.h"
#include "support/seams/Wrap.h"

namespace rt {
namespace {
std::optional<uint32_t> fixedSeed;
}  // namespace

void SetRandomSeedForTests(std::optional<uint32_t> seed) { fixedSeed = seed; }

}  // namespace rt

// rt::ClockSeed()
TESSALY_WRAP(uint32_t, _ZN2rt9ClockSeedEv, ()) {
    return rt::fixedSeed ? *rt::fixedSeed : TESSALY_REAL(_ZN2rt9ClockSeedEv)();
}
