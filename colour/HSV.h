#pragma once

#include <cstdint>
#include <stdexcept>

namespace colour {

// Raised when a floor in HSV::ToRgb does not fit a 16-bit signed integer.
class OverflowError : public std::overflow_error {
public:
    OverflowError() : std::overflow_error("colour: value does not fit a 16-bit integer") {}
};

// Red, green and blue channels (0-255 in normal use) and the same colour as
// hue in degrees, saturation and value in percent. Nothing is validated or
// clamped; both conversions apply their formulas to whatever the members hold.
class HSV {
public:
    int16_t Red = 0;
    int16_t Green = 0;
    int16_t Blue = 0;
    float Hue = 0.0f;
    float Saturation = 0.0f;
    float Value = 0.0f;

    // Reads Red, Green, Blue; writes Hue (0 <= Hue < 360), Saturation, Value.
    void ToHsv();

    // Reads Hue, Saturation, Value; writes Red, Green, Blue in that order.
    // Throws OverflowError when a channel or the hue sector leaves the int16
    // range; channels written before that keep their new values.
    void ToRgb();
};

} // namespace colour
