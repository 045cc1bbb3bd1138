#include "colour/RGB.h"

namespace colour {

// Division rather than shifts: for negative colours (system colours have the
// high bit set) the channels follow truncation toward zero, so 0x80000005
// splits into 5, 1, 1.

uint8_t RGB::Blue() const
{
    return static_cast<uint8_t>((color_ / 65536) & 255);
}

void RGB::Color(int32_t color)
{
    color_ = color;
}

uint8_t RGB::Green() const
{
    return static_cast<uint8_t>((color_ / 256) & 255);
}

uint8_t RGB::Red() const
{
    return static_cast<uint8_t>(color_ & 255);
}

} // namespace colour
