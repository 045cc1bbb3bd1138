#include "colour/HSV.h"

#include <cmath>
#include <limits>

namespace colour {

// The results must match bit for bit: every step is computed in double and
// each intermediate is rounded to float as soon as it is formed. Converting a
// double beyond the float range then gives infinity, which the floor rejects.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

namespace {

float single(double x)
{
    return static_cast<float>(x);
}

// Largest integer not above x. The negated range test also rejects NaN.
int16_t floorInt16(double x)
{
    const double f = std::floor(x);
    if (!(f >= std::numeric_limits<int16_t>::min() && f <= std::numeric_limits<int16_t>::max()))
        throw OverflowError();
    return static_cast<int16_t>(f);
}

// 255.9999 rather than 256 keeps a component of 1 at 255; it must multiply in
// double, a float factor would shift some results.
int16_t channel(float component)
{
    return floorInt16(static_cast<double>(component) * 255.9999);
}

} // namespace

void HSV::ToHsv()
{
    const float r = single(Red / 255.0);
    const float g = single(Green / 255.0);
    const float b = single(Blue / 255.0);

    float max = r;
    if (g > r)
        max = g;
    if (b > max)
        max = b;
    float min = r;
    if (g < r)
        min = g;
    if (b < min)
        min = b;

    const double range = static_cast<double>(max) - min;
    const float s = max == 0.0f ? 0.0f : single(range / max);

    if (s == 0.0f) {
        Hue = 0.0f;
    } else {
        // s != 0 means max > min here, so range is not zero.
        const float rc = single((max - static_cast<double>(r)) / range);
        const float gc = single((max - static_cast<double>(g)) / range);
        const float bc = single((max - static_cast<double>(b)) / range);
        float h;
        if (max == r)
            h = single(static_cast<double>(bc) - gc);
        else if (max == g)
            h = single(2.0 + rc - bc);
        else
            h = single(4.0 + gc - rc);
        Hue = h;

        const float deg = single(Hue * 60.0);
        Hue = deg < 0.0f ? single(deg + 360.0) : deg;
    }

    Saturation = single(s * 100.0);
    Value = single(max * 100.0);
}

void HSV::ToRgb()
{
    const float s = single(Saturation / 100.0);
    const float v = single(Value / 100.0);

    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;

    if (Saturation == 0.0f) {
        // Grey, whatever Hue holds.
        red = green = blue = v;
    } else {
        float h = single(Hue / 60.0);
        if (h == 6.0f)
            h = 0.0f; // Hue 360 is red
        const int16_t i = floorInt16(h);
        const float f = single(h - static_cast<double>(i));

        const float p = single((1.0 - s) * v);
        const float q = single((1.0 - static_cast<double>(f) * s) * v);
        const float t = single((1.0 - (1.0 - f) * s) * v);

        // A hue below 0 or above 360 has no sector and stays black.
        switch (i) {
        case 0: red = v; green = t; blue = p; break;
        case 1: red = q; green = v; blue = p; break;
        case 2: red = p; green = v; blue = t; break;
        case 3: red = p; green = q; blue = v; break;
        case 4: red = t; green = p; blue = v; break;
        case 5: red = v; green = p; blue = q; break;
        default: break;
        }
    }

    // One at a time: if a later floor throws, the earlier channels stay set.
    Red = channel(red);
    Green = channel(green);
    Blue = channel(blue);
}

} // namespace colour
