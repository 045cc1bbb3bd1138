#include "runtime/JpegScanPrices.h"

#include <algorithm>

namespace rt {

// Each price is the worst measured (bench-jpeg-scan-prices, one core, on a
// busy machine) over empty blocks and blocks with only the band's last
// coefficient set, with some room: a part for visiting the block and a part
// per coefficient the decoder walks whatever the data says. Blocks full of
// coefficients cost more, but each such coefficient costs a bit of data at
// least (a sign, a correction bit), and the per-byte allowance pays for it
// (those roads measured 8 to 90 ns per byte). Arithmetic coding decides a zero
// for next to no data, so its prices grow with the band; an arithmetic
// refinement also searches each block down from the band's end.
int64_t UnitsPerBlock(const ScanShape& scan) {
    const int64_t se = std::clamp(scan.se, 0, 63);
    const int64_t band = std::clamp<int64_t>(se - scan.ss + 1, 1, 64);
    const bool refining = scan.ah != 0;
    if (scan.arithmetic) {
        if (!scan.progressive) return 25 + 9 * band / 2;              // measured 21 empty, 270 one coefficient
        if (scan.ss == 0) return 20;                                  // DC: 8 to 16
        if (!refining) return 15 + 9 * band / 2;                      // 8 to 254
        return 25 + 7 * band / 2 + 3 * se / 5;                        // 9 to 239
    }
    if (!scan.progressive) return 50;                                 // 44 empty, 65 at 10 ns a byte
    if (scan.ss == 0) return refining ? 10 : 20;                      // DC: 4 to 8, 10 to 17
    if (!refining) return 12;                                         // end-of-band runs: 6 to 10
    return 15 + band;                                                 // 10 to 58 by band
}

}  // namespace rt
