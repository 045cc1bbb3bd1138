#pragma once
// Colours are 0x00BBGGRR (red in the low byte). With the high bit set the value
// names a system colour instead.
#include <cstdint>

namespace rt {

constexpr uint32_t kDesktopColour = 0x80000001;     // the desktop
constexpr uint32_t kWindowBackground = 0x80000005;  // a window's background

// Linux has no desktop colour to ask for: the desktop is the classic teal #008080.
constexpr uint32_t kDesktopTeal = 0x00808000;

}  // namespace rt
