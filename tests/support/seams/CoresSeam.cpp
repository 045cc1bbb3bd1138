// A pretended number of cores.
#include <algorithm>
#include <atomic>

#include "support/TestSeams.h"
#include "support/seams/Cores.h"
#include "support/seams/Wrap.h"

namespace rt {
namespace {
// Shared by all threads; zero or less leaves the real count in force.
std::atomic<int> cores{0};
thread_local bool spareCore = false;
}  // namespace

void SetUsableCoresForTests(int n) { cores = n; }

// Nested objects only add to the pretence: SpareCore(false) inside SpareCore(true) changes
// nothing, and each destructor restores the flag its constructor found.
seams::SpareCore::SpareCore(bool pretend) : before_(spareCore) { spareCore = spareCore || pretend; }
seams::SpareCore::~SpareCore() { spareCore = before_; }

}  // namespace rt

// rt::UsableCores()
TESSALY_WRAP(int, _ZN2rt11UsableCoresEv, ()) {
    const int pretended = rt::cores;
    const int usable = pretended > 0 ? pretended : TESSALY_REAL(_ZN2rt11UsableCoresEv)();
    // A pretended 1 becomes 2 here, while 8 stays 8.
    return rt::spareCore ? std::max(usable, 2) : usable;
}
