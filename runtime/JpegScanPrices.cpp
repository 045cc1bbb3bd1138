#include "runtime/JpegScanPrices.h"

#include <algorithm>

namespace rt {

// Each price is the worst measured (bench-jpeg-scan-prices at 512 and 2048
// pixels square, one core of a busy machine; the larger picture, whose
// coefficients leave the cache, costs up to twice as much) over the shapes that
// cost next to no data: empty blocks, blocks with only the band's last
// coefficient set, and for arithmetic refinements full blocks too. A part pays
// for visiting the block and a part for each coefficient the decoder walks
// whatever the data says. Other blocks full of coefficients cost more, but each
// such coefficient costs a bit of data at least (a sign, a Huffman code), and
// the per-byte allowance pays for it (those roads measured 8 to 90 ns a byte).
// Arithmetic coding decides a zero for next to no data, so its prices grow
// with the band; an arithmetic refinement also searches each block down from
// the band's end. A Huffman DC scan costs a bit a block: its price covers it.
int64_t UnitsPerBlock(const ScanShape& scan) {
    const int64_t se = std::clamp(scan.se, 0, 63);
    const int64_t band = std::clamp<int64_t>(se - scan.ss + 1, 1, 64);
    const bool refining = scan.ah != 0;
    if (scan.arithmetic) {
        if (!scan.progressive) return 25 + 6 * band;          // 20 empty, 343 one coefficient
        if (scan.ss == 0) return 45;                          // DC: 9 to 42
        if (!refining) return 20 + 6 * band;                  // 9 to 343; 37 for 63..63
        return 25 + 6 * band + se / 2;                        // 11 to 400; 48 for 63..63
    }
    if (!scan.progressive) return 55;                         // 25 empty, 52 at 8 ns a byte
    if (scan.ss == 0) return refining ? 20 : 40;              // DC: 6 to 15, 5 to 37
    if (!refining) return 15;                                 // end-of-band runs: 5 to 11
    return 25 + band;                                         // 10 to 69; 25 for 63..63
}

}  // namespace rt
