#pragma once
// The settings for tests that the run time still keeps itself (the rest are
// replaced at link time, tests/support/TestSeams.h). No product header includes
// this one; only the run time's own files that keep each setting do.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rt {

// ---- the program's folder

namespace App {
// Path gives this folder instead; an empty string restores the real one.
void SetPathForTests(const std::string& path);
// The executable's path is read from other files than /proc/self/exe (a link)
// and /proc/self/maps; empty strings restore those.
void SetProgramFilesForTests(const std::string& exeLink, const std::string& maps);
}  // namespace App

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

// Pretends the process may run on this many cores (0: as it really is).
void SetUsableCoresForTests(int cores);

// ---- pixel memory

// Every mapping of a big pixel buffer fails, as when the address space is used up.
void SetPixelMappingFailsForTests(bool fails);
// How many mapped buffers are alive.
int LivePixelMappingsForTests();
// Big buffers advised for huge pages, or not; nullopt: as the program chooses.
void SetHugePixelPagesForTests(std::optional<bool> on);
// Pages of buffers written in rows mapped ahead by the helper, or not; nullopt:
// as the program chooses (on more than one core).
void SetPagesAheadForTests(std::optional<bool> on);
// Bytes the helper has mapped ahead of writers, in this process so far.
int64_t PagesPopulatedAheadForTests();
// The memory a picture may take (bytes); negative: the system's again.
void SetAvailableMemoryForTests(int64_t bytes);

// ---- loading pictures

// Fresh JPEG pixel buffers are first filled with a value no decode writes
// (alpha 0), so that a test can see that every pixel was written.
void SetFreshPixelsMarkedForTests(bool marked);
constexpr uint32_t kUnwrittenPixelForTests = 0x00A5C3E1;
// Sees (and may hold up) every background decode: called on the worker thread
// just before it opens path.
void SetDecodeHookForTests(std::function<void(const std::string& path)> hook);
// Blocks until no background decode runs; what they posted then waits in the event queue.
void WaitForDecodesForTests();

// ---- saving pictures

// The writer fails, as a broken encoder would, once this many bytes of the file
// are written (the bytes before it reach the device); negative: never.
void SetBitmapWriteFaultForTests(int failAfterBytes);
// Saves take the road of file systems without unnamed temporary files
// (O_TMPFILE): a hidden named one beside the target.
void SetNamedTemporaryFilesForTests(bool forced);
// Runs just before the new file replaces the old one; null: nothing.
void SetBeforeReplaceHookForTests(std::function<void()> hook);

}  // namespace rt
