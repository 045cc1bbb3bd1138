#pragma once

#include <cstdint>

namespace colour {

// Splits a packed colour 0x00BBGGRR into its channels.
class RGB {
public:
    uint8_t Blue() const;
    void Color(int32_t color);
    uint8_t Green() const;
    uint8_t Red() const;

private:
    int32_t color_ = 0;
};

} // namespace colour
