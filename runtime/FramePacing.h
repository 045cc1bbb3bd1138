#pragma once
// Loops that paint once per pass run at the display's pace, not faster.

namespace rt {

// Sleeps in an event loop until the next frame of the primary screen is due:
// input is handled as it arrives and no CPU is burnt. Frames are counted from a
// steady clock, so the time spent painting comes out of the wait.
void WaitForNextFrame();

}  // namespace rt
