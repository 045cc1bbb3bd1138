/*
 * Feeds packed 32-bit colours to an RGB object and compares the red, green and blue it gives back
 * with a table of expected values, plus one check of an object that was given no colour.
 */
#include "colour/RGB.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

using colour::RGB;

namespace {

struct SplitCase {
    const char* name;
    // Red comes from the low byte of the number, green from the quotient by 256, blue from that by
    // 65536. For -256 the quotients are -1 and 0, hence green 255 and blue 0.
    int32_t color;
    unsigned red, green, blue;
};

// GoogleTest prints a failing parameter through this operator.
std::ostream& operator<<(std::ostream& os, const SplitCase& c)
{
    return os << c.color;
}

class RGBSplitTest : public testing::TestWithParam<SplitCase> {};

// Negative colours split by truncating division, which differs from shifting:
// -1 would otherwise give 255, 255, 255.
const SplitCase kSplitCases[] = {
    {"Channels", 51 * 65536 + 102 * 256 + 153, 153, 102, 51},
    {"PureBlue", 0x00FF0000, 0, 0, 255},
    {"HighByteIgnored", 0x12345678, 0x78, 0x56, 0x34},
    {"MinusOne", -1, 255, 0, 0},
    {"Minus256", -256, 0, 255, 0},
    {"WindowBackground", static_cast<int32_t>(0x80000005u), 5, 1, 1},
    {"Int32Min", INT32_MIN, 0, 0, 0},
};

TEST_P(RGBSplitTest, GivesChannels)
{
    const SplitCase& tc = GetParam();
    RGB c;
    c.Color(tc.color);

    EXPECT_EQ(c.Red(), tc.red);
    EXPECT_EQ(c.Green(), tc.green);
    EXPECT_EQ(c.Blue(), tc.blue);
}

INSTANTIATE_TEST_SUITE_P(Colours, RGBSplitTest, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(RGB, NewObjectIsBlack)
{
    const RGB c;
    EXPECT_EQ(c.Red(), 0u);
    EXPECT_EQ(c.Green(), 0u);
    EXPECT_EQ(c.Blue(), 0u);
}

} // namespace
