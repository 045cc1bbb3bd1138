#pragma once
// The event pump.

namespace rt {

// Handles all pending input before returning, so a click handler can run inside
// a loop. What has been painted reaches the screen first. It also waits,
// handling input, until the next display frame, so a loop that paints once per
// call shows about one picture per frame.
int rtcDoEvents();

}  // namespace rt
