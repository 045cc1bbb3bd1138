// The event pump's pacing and a hook after each pass.
#include "support/TestSeams.h"
#include "support/seams/Wrap.h"

namespace rt {
namespace {
bool pacing = true;
std::function<void()> hook;
}  // namespace

void SetPacingForTests(bool on) { pacing = on; }
void SetDoEventsHookForTests(std::function<void()> h) { hook = std::move(h); }

}  // namespace rt

// rt::WaitForNextFrame()
TESSALY_WRAP(void, _ZN2rt16WaitForNextFrameEv, ()) {
    if (rt::pacing) TESSALY_REAL(_ZN2rt16WaitForNextFrameEv)();
}

// rt::rtcDoEvents()
TESSALY_WRAP(int, _ZN2rt11rtcDoEventsEv, ()) {
    const int result = TESSALY_REAL(_ZN2rt11rtcDoEventsEv)();
    if (rt::hook) rt::hook();
    return result;
}
