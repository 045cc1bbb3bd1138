#pragma once
// The program's pseudo-random generator.

namespace rt {

// Seeds the generator from the clock.
void rtcRandomize();
// The next value, uniform in [0, 1).
float rtcRandomNext();

}  // namespace rt
