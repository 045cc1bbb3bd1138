#pragma once
// The rectangles a tiling run paints, in device pixels, made with the program's
// own generator and arithmetic: a seeded run draws the same ones. The bare
// baselines paint them without the program.
#include <QRect>
#include <cstdint>
#include <vector>

namespace bench {

class CollageRects {
public:
    // Sizes of the five blue copies in twips, the screen in twips.
    CollageRects(std::vector<float> widths, std::vector<float> heights, int32_t screenW, int32_t screenH);

    // The next picture of copy j: three draws of the generator, as the tiling takes them.
    QRect Next(int j) const;
    // The finishing picture: the last copy at its own size, centred.
    QRect Finishing() const;

private:
    std::vector<float> widths_, heights_;
    int32_t screenW_, screenH_;
};

}  // namespace bench
