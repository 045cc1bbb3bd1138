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

#include "runtime/TestSeams.h"

namespace rt {

class Picture;
class PictureBox;

// Every setting below as the program has it.
void ResetTestSeams();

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

}  // namespace rt
