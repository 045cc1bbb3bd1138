#pragma once
#include <cstdint>

namespace rt {

// How PaintPicture combines source and destination pixels.
enum RasterOp : uint32_t {
    SRCCOPY = 0x00CC0020,  // copy the source
    SRCAND = 0x008800C6,   // bitwise AND of source and destination
};

}  // namespace rt
