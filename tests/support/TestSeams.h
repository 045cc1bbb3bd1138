#pragma once
// What tests and benchmarks may change about the run time. The program holds
// none of it: the test seams library replaces run-time functions at link time
// (the linker's --wrap), so the program's own code has no branch for a test.
// ResetTestSeams puts every setting back as the program runs; the tests' main
// calls it before each test.
#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rt {

class Picture;
class PictureBox;

// Every setting below as the program has it.
void ResetTestSeams();

// ---- the program's folder

namespace App {
// Path gives this folder instead; an empty string restores the real one.
void SetPathForTests(const std::string& path);
// The executable's path is read from other files than /proc/self/exe (a link)
// and /proc/self/maps; empty strings restore those.
void SetProgramFilesForTests(const std::string& exeLink, const std::string& maps);
}  // namespace App

// ---- the event pump

// Pacing off: loops run at full speed instead of one call per display frame.
void SetPacingForTests(bool on);
// Runs once per rtcDoEvents call, after pending input; null: nothing.
void SetDoEventsHookForTests(std::function<void()> hook);

// ---- the random generator

// While set, rtcRandomize seeds with this instead of the clock.
void SetRandomSeedForTests(std::optional<uint32_t> seed);

// ---- message boxes

// While a handler is set, no box is shown and the handler receives what would have been.
using MessageBoxHandler = std::function<void(const std::string& text, int style, const std::string& title)>;
void SetMessageBoxHandlerForTests(MessageBoxHandler handler);

// ---- painting

// Sees every PaintPicture of every box, before it paints: the picture and the
// target rectangle in pixels, before clipping.
using PaintHook = std::function<void(const PictureBox& box, const Picture& picture, const QRect& target)>;
void SetPaintHookForTests(PaintHook hook);

// ---- drives

// The mounted volumes replaced with a table: a volume that is not ready is listed
// but never answers, so it cannot be made current (a ready one is asked as a
// real one is). workingDir
// is the folder the run started in. Either call starts the drives' state afresh.
struct TestVolume {
    std::string mountPath;
    bool ready = true;
};
void SetVolumesForTests(const std::vector<TestVolume>& volumes, const std::string& workingDir);
void UseRealVolumesForTests();

// ---- cores

// Pretends the process may run on this many cores (0: as it really is).
void SetUsableCoresForTests(int cores);

// ---- pixel memory

// How many paints made ahead (a photo read ahead) persistent images took instead of painting.
int PreparedPaintsTakenForTests();

// Every anonymous mapping the run time asks for fails, as when the address
// space is used up; big pixel buffers are such mappings.
void SetPixelMappingFailsForTests(bool fails);
// How many images over memory of their own (mapped buffers) the run time has
// made and Qt has not yet released.
int LivePixelMappingsForTests();
// The memory a picture may take (bytes); negative: the system's again.
void SetAvailableMemoryForTests(int64_t bytes);
// Big buffers advised for huge pages, or not; nullopt: as the program chooses.
void SetHugePixelPagesForTests(std::optional<bool> on);
// Pages of buffers written in rows mapped ahead by the helper, or not; nullopt:
// as the program chooses (on more than one core).
void SetPagesAheadForTests(std::optional<bool> on);
// Whether the helper hears where a decode has come to, and leaps ahead of it
// once caught up; nullopt: as the program does.
void SetPagesAheadLeapForTests(std::optional<bool> on);
// What each 2 MB step of the page helper costs it in CPU time (ns), as if the
// kernel (or a virtual machine's host) were that fast; nullopt: what it costs.
void SetPageHelperStepCostForTests(std::optional<int64_t> ns);
// Whether a buffer made now counts as made after a rest (no big buffer given
// back for a while: it takes small pages), or not; nullopt: as the clock says.
void SetRestedForTests(std::optional<bool> on);
// Bytes the helper has mapped ahead of writers, in this process so far.
int64_t PagesPopulatedAheadForTests();

// ---- loading pictures

// Sees (and may hold up) every background decode: called on the worker thread
// just before it opens path.
void SetDecodeHookForTests(std::function<void(const std::string& path)> hook);
// Blocks until no background decode runs; what they posted then waits in the event queue.
void WaitForDecodesForTests();

// Fresh pixel buffers (NewPixelBuffer) are first filled with a value no decode
// writes (alpha 0), so that a test can see that every pixel was written.
void SetFreshPixelsMarkedForTests(bool marked);
constexpr uint32_t kUnwrittenPixelForTests = 0x00A5C3E1;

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
