#pragma once
// The settings for tests that the run time still keeps itself (the rest are
// replaced at link time, tests/support/TestSeams.h). No product header includes
// this one; only the run time's own files that keep each setting do.
#include <functional>
#include <string>
#include <vector>

namespace rt {

// ---- drives

// The mounted volumes replaced with a table: a volume that is not ready is listed
// but cannot be made current (a ready one is asked as a real one is). workingDir
// is the folder the run started in. Either call starts the drives' state afresh.
struct TestVolume {
    std::string mountPath;
    bool ready = true;
};
void SetVolumesForTests(const std::vector<TestVolume>& volumes, const std::string& workingDir);
void UseRealVolumesForTests();

// ---- loading pictures

// Sees (and may hold up) every background decode: called on the worker thread
// just before it opens path.
void SetDecodeHookForTests(std::function<void(const std::string& path)> hook);
// Blocks until no background decode runs; what they posted then waits in the event queue.
void WaitForDecodesForTests();

}  // namespace rt
