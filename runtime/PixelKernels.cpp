/*
 * Works on rows of 32-bit pixels, either shrinking a picture to three quarters of its size or
 * masking every pixel with one colour. The shrink cuts the source into bands of four rows, and
 * each band into 4x4 blocks that become 3x3 by area-weighted averaging. The SSE2 and the plain
 * band routines round alike and give the same bytes.
 */
#include "runtime/PixelKernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rt {
namespace {

// Weights of the four source rows (or columns) in the three target ones:
// 3:1, 2:2 and 1:3 are the shares of area each target pixel covers.
#if defined(__SSE2__)
inline __m128i Three(__m128i v) { return _mm_add_epi16(_mm_slli_epi16(v, 1), v); }

// One target row of three pixels from a vertically combined group of four
// source pixels: p0 p1 in low, p2 p3 in high (16 bits per channel, weight 4).
inline void StoreThree(__m128i low, __m128i high, uint8_t* target) {
    // _mm_set_epi16 lists the highest lane first, so the 3s fall on p0 and the 1s on p1: the low
    // half of first is 3*p0 + p1, the high half 2*p1 + 2*p2.
    const __m128i w1 = _mm_set_epi16(2, 2, 2, 2, 3, 3, 3, 3);
    const __m128i w2 = _mm_set_epi16(2, 2, 2, 2, 1, 1, 1, 1);
    const __m128i middle = _mm_unpacklo_epi64(_mm_unpackhi_epi64(low, low), high);  // p1 p2
    const __m128i first = _mm_add_epi16(_mm_mullo_epi16(low, w1), _mm_mullo_epi16(middle, w2));
    // Only the low half, p2 + 3*p3, is a target pixel; the high half is a leftover p3.
    const __m128i third = _mm_add_epi16(high, Three(_mm_srli_si128(high, 8)));
    // The weights add up to 16, so a sum is at most 255 * 16 + 8 = 4088 and fits a 16-bit lane.
    const __m128i half = _mm_set1_epi16(8);
    const __m128i packed = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(first, half), 4),
                                            _mm_srli_epi16(_mm_add_epi16(third, half), 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), packed);
    // Three pixels are 12 bytes; storing all 16 would put the leftover into the next group or past
    // the row's end.
    const int last = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
    std::memcpy(target + 8, &last, 4);
}

void ShrinkBlockRow(const uint8_t* const rows[4], int width, uint8_t* const targets[3]) {
    const __m128i zero = _mm_setzero_si128();
    // Each step reads 16 bytes from every row and writes 12, so width must be a multiple of 4.
    for (int x = 0, t = 0; x < width * 4; x += 16, t += 12) {
        __m128i low[4], high[4];
        for (int r = 0; r < 4; ++r) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + x));
            low[r] = _mm_unpacklo_epi8(v, zero);
            high[r] = _mm_unpackhi_epi8(v, zero);
        }
        StoreThree(_mm_add_epi16(Three(low[0]), low[1]), _mm_add_epi16(Three(high[0]), high[1]), targets[0] + t);
        StoreThree(_mm_slli_epi16(_mm_add_epi16(low[1], low[2]), 1),
                   _mm_slli_epi16(_mm_add_epi16(high[1], high[2]), 1), targets[1] + t);
        StoreThree(_mm_add_epi16(low[2], Three(low[3])), _mm_add_epi16(high[2], Three(high[3])), targets[2] + t);
    }
}
#else
void ShrinkBlockRow(const uint8_t* const rows[4], int width, uint8_t* const targets[3]) {
    static const int kWeights[3][4] = {{3, 1, 0, 0}, {0, 2, 2, 0}, {0, 0, 1, 3}};
    for (int g = 0; g < width / 4; ++g)
        for (int ty = 0; ty < 3; ++ty)
            for (int tx = 0; tx < 3; ++tx)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int sy = 0; sy < 4; ++sy)
                        for (int sx = 0; sx < 4; ++sx)
                            sum += kWeights[ty][sy] * kWeights[tx][sx] * rows[sy][(g * 4 + sx) * 4 + c];
                    // For a corner pixel of 100 with the rest of its block 0, the sum is 3 * 3 *
                    // 100 = 900, and (900 + 8) >> 4 gives 56.
                    targets[ty][(g * 3 + tx) * 4 + c] = uint8_t((sum + 8) >> 4);
                }
}
#endif

}  // namespace

void ShrinkToThreeQuarters(const uint8_t* source, size_t sourceBytesPerLine, int width, int height,
                           uint8_t* target, size_t targetBytesPerLine) {
    // Rows left after the last full four are not read: height 10 gives 6 target rows.
    for (int y = 0, ty = 0; y + 4 <= height; y += 4, ty += 3) {
        const uint8_t* const rows[4] = {source + y * sourceBytesPerLine, source + (y + 1) * sourceBytesPerLine,
                                        source + (y + 2) * sourceBytesPerLine, source + (y + 3) * sourceBytesPerLine};
        uint8_t* const targets[3] = {target + ty * targetBytesPerLine, target + (ty + 1) * targetBytesPerLine,
                                     target + (ty + 2) * targetBytesPerLine};
        ShrinkBlockRow(rows, width, targets);
    }
}

void AndWithColour(const uint8_t* source, size_t sourceBytesPerLine, uint32_t colour, int width, int height,
                   uint8_t* target, size_t targetBytesPerLine) {
    for (int y = 0; y < height; ++y) {
        const auto* s = reinterpret_cast<const uint32_t*>(source + y * sourceBytesPerLine);
        auto* t = reinterpret_cast<uint32_t*>(target + y * targetBytesPerLine);
        for (int x = 0; x < width; ++x) t[x] = s[x] & colour;
    }
}

}  // namespace rt
