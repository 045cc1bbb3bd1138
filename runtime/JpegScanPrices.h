#pragma once
// What one scan of a JPEG costs the decoder for each block it visits, in units
// of about a nanosecond on one core, at the worst its data can make it for next
// to no bytes. Measured with bench-jpeg-scan-prices on every road the decoder
// takes: Huffman and arithmetic coding, sequential and progressive, DC and AC
// bands, first scans and refinements, over empty blocks, blocks with only the
// last coefficient and blocks with every coefficient set.
#include <cstdint>

namespace rt {

struct ScanShape {
    bool arithmetic = false;
    bool progressive = true;
    int ss = 0, se = 63;  // the band of coefficients, 0..63
    int ah = 0;           // nonzero: a refinement scan
};

int64_t UnitsPerBlock(const ScanShape& scan);

}  // namespace rt
