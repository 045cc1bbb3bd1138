#include "colour/HSV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

using colour::HSV;
using colour::OverflowError;

// Other code may rely on the member layout: three int16 channels, then three floats.
static_assert(std::is_same_v<decltype(HSV::Red), int16_t> && std::is_same_v<decltype(HSV::Blue), int16_t>);
static_assert(std::is_same_v<decltype(HSV::Hue), float> && std::is_same_v<decltype(HSV::Value), float>);
static_assert(offsetof(HSV, Red) < offsetof(HSV, Green) && offsetof(HSV, Green) < offsetof(HSV, Blue) &&
              offsetof(HSV, Blue) < offsetof(HSV, Hue) && offsetof(HSV, Hue) < offsetof(HSV, Saturation) &&
              offsetof(HSV, Saturation) < offsetof(HSV, Value));

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

HSV fromRgb(int16_t red, int16_t green, int16_t blue)
{
    HSV c;
    c.Red = red;
    c.Green = green;
    c.Blue = blue;
    return c;
}

HSV fromHsv(float hue, float saturation, float value)
{
    HSV c;
    c.Hue = hue;
    c.Saturation = saturation;
    c.Value = value;
    return c;
}

// ---------------------------------------------------------------- ToHsv

struct ToHsvCase {
    const char* name;
    int16_t red, green, blue;
    float hue, saturation, value;
};

std::ostream& operator<<(std::ostream& os, const ToHsvCase& c)
{
    return os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

class ToHsvTest : public testing::TestWithParam<ToHsvCase> {};

// Expected floats are exact. Decimal literals carry nine digits, enough to name
// one float; where a step skips its rounding to float the result differs in
// the last digits.
const ToHsvCase kToHsvCases[] = {
    {"Red", 255, 0, 0, 0.0f, 100.0f, 100.0f},
    {"Green", 0, 255, 0, 120.0f, 100.0f, 100.0f},
    {"Blue", 0, 0, 255, 240.0f, 100.0f, 100.0f},
    {"Yellow", 255, 255, 0, 60.0f, 100.0f, 100.0f},
    {"Cyan", 0, 255, 255, 180.0f, 100.0f, 100.0f},
    // Negative h, brought into range by adding 360.
    {"Magenta", 255, 0, 255, 300.0f, 100.0f, 100.0f},
    // 128/255 rounded to float, then times 100 rounded again; one rounding
    // step less gives 50.1960793.
    {"Grey", 128, 128, 128, 0.0f, 0.0f, 50.1960831f},
    {"Black", 0, 0, 0, 0.0f, 0.0f, 0.0f},
    {"White", 255, 255, 255, 0.0f, 0.0f, 100.0f},
    {"Rose", 255, 0, 128, 329.882355f, 100.0f, 100.0f},
    // The single-precision steps land one float below 20.
    {"Brown", 200, 100, 50, std::nextafter(20.0f, 0.0f), 75.0f, 78.4313736f},
    {"Dark", 1, 2, 3, 210.0f, 66.6666641f, 1.17647064f},
    // Dark colours where skipping the rounding of s, of rc/gc/bc and h, or of
    // deg changes the last digit.
    {"RoundingOfS", 1, 1, 6, 240.0f, 83.3333282f, 2.35294127f},
    {"RoundingOfRcAndH", 0, 1, 3, 219.999985f, 100.0f, 1.17647064f},
    {"RoundingOfDeg", 7, 0, 6, 308.571411f, 100.0f, 2.74509811f},
    // Out-of-range channels are not clamped.
    {"RedAbove255", 300, 0, 0, 0.0f, 100.0f, 117.647064f},
    {"NegativeRed", -10, 0, 0, 0.0f, 0.0f, 0.0f},
    {"AllNegative", -10, -20, -30, 30.0f, -199.999985f, -3.92156887f},
    {"Int16Extremes", 32767, -32768, 0, 329.999542f, 200.003082f, 12849.8027f},
};

TEST_P(ToHsvTest, GivesExactFloats)
{
    const ToHsvCase& tc = GetParam();
    HSV c = fromRgb(tc.red, tc.green, tc.blue);
    c.Hue = c.Saturation = c.Value = -1.0f; // all three must be overwritten

    c.ToHsv();

    EXPECT_EQ(c.Hue, tc.hue);
    EXPECT_EQ(c.Saturation, tc.saturation);
    EXPECT_EQ(c.Value, tc.value);
    EXPECT_EQ(c.Red, tc.red);
    EXPECT_EQ(c.Green, tc.green);
    EXPECT_EQ(c.Blue, tc.blue);
}

INSTANTIATE_TEST_SUITE_P(Colours, ToHsvTest, testing::ValuesIn(kToHsvCases),
                         [](const testing::TestParamInfo<ToHsvCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- ToRgb

struct ToRgbCase {
    const char* name;
    float hue, saturation, value;
    int16_t red, green, blue;
};

std::ostream& operator<<(std::ostream& os, const ToRgbCase& c)
{
    return os << "(" << c.hue << ", " << c.saturation << ", " << c.value << ")";
}

class ToRgbTest : public testing::TestWithParam<ToRgbCase> {};

const ToRgbCase kToRgbCases[] = {
    {"Hue0", 0.0f, 100.0f, 100.0f, 255, 0, 0},
    {"Hue360IsRed", 360.0f, 100.0f, 100.0f, 255, 0, 0},
    {"HueAbove360IsBlack", 400.0f, 100.0f, 100.0f, 0, 0, 0},
    {"NegativeHueIsBlack", -30.0f, 100.0f, 100.0f, 0, 0, 0},
    {"Grey", 0.0f, 0.0f, 50.0f, 127, 127, 127},
    // With no saturation the hue is never looked at, not even its sector.
    {"GreyIgnoresHugeHue", 1.0e7f, 0.0f, 50.0f, 127, 127, 127},
    {"GreyIgnoresNaNHue", kNaN, 0.0f, 50.0f, 127, 127, 127},
    {"PaleGreen", 120.0f, 50.0f, 100.0f, 127, 255, 127},
    {"Mauve", 300.0f, 25.0f, 80.0f, 204, 153, 204},
    // Each lands close enough to an integer that skipping one rounding to
    // float (of s, v, h or p, q, t) or taking 255.9999 as a float moves a channel.
    {"RoundingOfSPQTAndFactor", 130.0f, 90.0f, 75.0f, 19, 191, 48},
    {"RoundingOfSAndV", 130.0f, 95.0f, 15.0f, 1, 38, 8},
    {"RoundingOfH", 115.0f, 100.0f, 75.0f, 16, 191, 0},
    // q worked out in single precision, 1 - f * s rounded at each step, gives 64 for green.
    {"QInDoublePrecision", 230.0f, 90.0f, 100.0f, 25, 63, 255},
    {"QInDoublePrecisionDark", 230.0f, 90.0f, 25.0f, 6, 15, 63},
    // The channel product rounded to a float first reaches the next integer.
    {"ChannelProductInDoubleT", 245.0f, 75.0f, 25.0f, 19, 15, 63},
    {"ChannelProductInDoubleBlue", 130.0f, 95.0f, 75.0f, 9, 191, 39},
    // A quarter into each sector: v = 1, p = 0, q = 0.75, t = 0.25.
    {"Sector0", 15.0f, 100.0f, 100.0f, 255, 63, 0},
    {"Sector1", 75.0f, 100.0f, 100.0f, 191, 255, 0},
    {"Sector2", 135.0f, 100.0f, 100.0f, 0, 255, 63},
    {"Sector3", 195.0f, 100.0f, 100.0f, 0, 191, 255},
    {"Sector4", 255.0f, 100.0f, 100.0f, 63, 0, 255},
    {"Sector5", 315.0f, 100.0f, 100.0f, 255, 0, 191},
    // The largest sectors that still fit an int16 are simply no sector.
    {"HighestSectorIsBlack", 32767.0f * 60.0f, 100.0f, 100.0f, 0, 0, 0},
    {"LowestSectorIsBlack", -32768.0f * 60.0f, 100.0f, 100.0f, 0, 0, 0},
    // Floor, not truncation, and the int16 limits themselves still fit.
    {"NegativeValueFloorsDown", 0.0f, 0.0f, -1.0f, -3, -3, -3},
    {"BrightestGrey", 0.0f, 0.0f, 12800.0f, 32767, 32767, 32767},
    {"DarkestGrey", 0.0f, 0.0f, -12800.0f, -32768, -32768, -32768},
};

TEST_P(ToRgbTest, GivesChannels)
{
    const ToRgbCase& tc = GetParam();
    HSV c = fromHsv(tc.hue, tc.saturation, tc.value);
    c.Red = c.Green = c.Blue = 7; // all three must be overwritten

    c.ToRgb();

    EXPECT_EQ(c.Red, tc.red);
    EXPECT_EQ(c.Green, tc.green);
    EXPECT_EQ(c.Blue, tc.blue);
    // The inputs are left alone (compared bitwise, so NaN counts as unchanged).
    const HSV in = fromHsv(tc.hue, tc.saturation, tc.value);
    EXPECT_EQ(std::memcmp(&c.Hue, &in.Hue, 3 * sizeof(float)), 0);
}

INSTANTIATE_TEST_SUITE_P(Colours, ToRgbTest, testing::ValuesIn(kToRgbCases),
                         [](const testing::TestParamInfo<ToRgbCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Overflow

// Channels start at 7; the expected channels show which ones were stored
// before the failing floor.
class ToRgbOverflowTest : public testing::TestWithParam<ToRgbCase> {};

const ToRgbCase kOverflowCases[] = {
    {"SectorTooHigh", 32768.0f * 60.0f, 100.0f, 100.0f, 7, 7, 7},
    {"SectorTooLow", -32769.0f * 60.0f, 100.0f, 100.0f, 7, 7, 7},
    {"NaNHue", kNaN, 100.0f, 100.0f, 7, 7, 7},
    {"InfiniteHue", kInf, 100.0f, 100.0f, 7, 7, 7},
    {"GreyTooBright", 0.0f, 0.0f, 12801.0f, 7, 7, 7},
    {"GreyTooDark", 0.0f, 0.0f, -12801.0f, 7, 7, 7},
    {"InfiniteValue", 0.0f, 0.0f, kInf, 7, 7, 7},
    // p = 75 fits, v = 150 does not.
    {"GreenKeepsNewRed", 120.0f, 50.0f, 15000.0f, 19199, 7, 7},
    {"BlueKeepsNewRedAndGreen", 240.0f, 50.0f, 15000.0f, 19199, 19199, 7},
};

TEST_P(ToRgbOverflowTest, ThrowsAfterEarlierChannels)
{
    const ToRgbCase& tc = GetParam();
    HSV c = fromHsv(tc.hue, tc.saturation, tc.value);
    c.Red = c.Green = c.Blue = 7;

    EXPECT_THROW(c.ToRgb(), OverflowError);

    EXPECT_EQ(c.Red, tc.red);
    EXPECT_EQ(c.Green, tc.green);
    EXPECT_EQ(c.Blue, tc.blue);
}

INSTANTIATE_TEST_SUITE_P(Colours, ToRgbOverflowTest, testing::ValuesIn(kOverflowCases),
                         [](const testing::TestParamInfo<ToRgbCase>& info) { return std::string(info.param.name); });

TEST(HSV, OverflowIsAStandardOverflowError)
{
    HSV c = fromHsv(0.0f, 0.0f, 1.0e6f);
    EXPECT_THROW(c.ToRgb(), std::overflow_error);
}

// ---------------------------------------------------------------- Whole objects

TEST(HSV, NewObjectGivesZerosBothWays)
{
    HSV a;
    a.ToHsv();
    HSV b;
    b.ToRgb();

    for (const HSV& c : {a, b}) {
        EXPECT_EQ(c.Red, 0);
        EXPECT_EQ(c.Green, 0);
        EXPECT_EQ(c.Blue, 0);
        EXPECT_EQ(c.Hue, 0.0f);
        EXPECT_EQ(c.Saturation, 0.0f);
        EXPECT_EQ(c.Value, 0.0f);
    }
}

// Every 8-bit colour survives ToHsv then ToRgb, and ToHsv keeps its outputs in
// range. Failures are counted and the first few described, not asserted one by one.
TEST(HSV, EveryByteColourRoundTrips)
{
    long failures = 0;
    std::ostringstream firstFailures;
    auto fail = [&](int r, int g, int b, const std::string& what) {
        if (++failures <= 5)
            firstFailures << "  (" << r << ", " << g << ", " << b << "): " << what << "\n";
    };

    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            for (int b = 0; b < 256; ++b) {
                HSV c = fromRgb(static_cast<int16_t>(r), static_cast<int16_t>(g), static_cast<int16_t>(b));
                c.ToHsv();
                const float hue = c.Hue, saturation = c.Saturation, value = c.Value;
                if (!(hue >= 0.0f && hue < 360.0f && saturation >= 0.0f && saturation <= 100.0f &&
                      value >= 0.0f && value <= 100.0f)) {
                    std::ostringstream os;
                    os.precision(9);
                    os << "HSV out of range: " << hue << ", " << saturation << ", " << value;
                    fail(r, g, b, os.str());
                    continue;
                }
                try {
                    c.ToRgb();
                } catch (const OverflowError&) {
                    fail(r, g, b, "ToRgb overflowed");
                    continue;
                }
                if (c.Red != r || c.Green != g || c.Blue != b) {
                    std::ostringstream os;
                    os.precision(9);
                    os << "came back as (" << c.Red << ", " << c.Green << ", " << c.Blue << ") via HSV " << hue
                       << ", " << saturation << ", " << value;
                    fail(r, g, b, os.str());
                }
            }
        }
    }

    EXPECT_EQ(failures, 0) << "first failures:\n" << firstFailures.str();
}

} // namespace
