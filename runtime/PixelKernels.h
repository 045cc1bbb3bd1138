#pragma once
// Single-pass pixel loops behind PaintPicture's fast paths: a shrink to exactly
// three quarters by area, and an AND with one colour.
// Pixels are 32-bit 0xAARRGGBB, rows bytesPerLine apart.
#include <cstddef>
#include <cstdint>

namespace rt {

// Shrinks a width x height picture (both multiples of 4) to 3/4 of its size:
// every 4 x 4 block becomes 3 x 3 pixels, each the average of the area it covers.
void ShrinkToThreeQuarters(const uint8_t* source, size_t sourceBytesPerLine, int width, int height,
                           uint8_t* target, size_t targetBytesPerLine);

// target = source AND colour for each pixel of a width x height area.
void AndWithColour(const uint8_t* source, size_t sourceBytesPerLine, uint32_t colour, int width, int height,
                   uint8_t* target, size_t targetBytesPerLine);

}  // namespace rt
