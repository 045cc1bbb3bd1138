#pragma once
// Key codes as a control's KeyDown handler receives them: the key's code, not
// the character it types (a letter's code is that of its capital, a digit's
// that of the digit).
#include <cstdint>

namespace rt {

constexpr int16_t vbKeyReturn = 13;  // either Enter key
constexpr int16_t vbKeyEscape = 27;
constexpr int16_t vbKeySpace = 32;
// The key that opens a context menu ("Menu" or "Application", beside the right Ctrl).
constexpr int16_t vbKeyContextMenu = 93;
constexpr int16_t vbKeyF1 = 112;  // F2 to F12 follow it
constexpr int16_t vbKeyF10 = vbKeyF1 + 9;

// The Shift argument of key and mouse handlers: the modifier keys held.
constexpr int16_t vbShiftMask = 1;
constexpr int16_t vbCtrlMask = 2;
constexpr int16_t vbAltMask = 4;

}  // namespace rt
